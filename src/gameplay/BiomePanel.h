#pragma once
// The editor panel layout that BiomeColor and BiomeObject share: one
// collapsing section per biome entry with its name field, the component's
// own rows and a "Remove" button, then a field for a new entry's name and
// the button that adds it.
#include "reflection/TextWidgets.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Biomes
{
// Draws every entry; `rows(entry)` draws the rows between the name field and
// "Remove" and returns whether they changed.  A removed entry's successor
// moves into its place and is drawn in the same pass.  True when an entry
// changed or was removed.
template <class Info, class Rows>
bool EditEntries(std::vector<Info>& entries, const char* tab, Rows rows)
{
  bool changed = false;
  std::size_t i = 0;
  while (i < entries.size())
  {
    bool removed = false;
    ImGui::TreePush(tab);
    ImGui::PushID(static_cast<int>(i));
    Info& entry = entries[i];
    // The identifier stays with the place, so renaming keeps the section open.
    if (Meta::Widgets::TextCollapsingHeader("###entry", entry.m_Name))
    {
      changed |= Meta::Widgets::EditString("Rename Biome", entry.m_Name);
      changed |= rows(entry);
      ImGui::PushID(Meta::Widgets::TextId(entry.m_Name).c_str());
      if (ImGui::Button("Remove"))
      {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::TreePop();
    if (!removed)
      ++i;
  }
  return changed;
}

// The "New Name" field over `newName` and the "Add new Biome" button (beside
// the field or below it): a new entry of that name unless one has it.  True
// when an entry was added.
template <class Info>
bool AddEntry(std::vector<Info>& entries, std::string& newName, bool sameLine)
{
  Meta::Widgets::EditString("New Name", newName);
  if (sameLine)
    ImGui::SameLine();
  if (!ImGui::Button("Add new Biome"))
    return false;
  const bool taken = std::any_of(entries.begin(), entries.end(),
                                 [&](const Info& entry) { return entry.m_Name == newName; });
  if (taken)
    return false;
  entries.emplace_back(newName);
  return true;
}
}
