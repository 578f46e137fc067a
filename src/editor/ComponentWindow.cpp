/*
 * Lets the user pick a component type by name and adds it to the object shown in the Object
 * Editor. Opening the window or changing the filter rebuilds the entry list, and each entry stores
 * whether its type could be added at that moment. Draw handles closing first, then the filter,
 * then the arrow keys, and only then looks for a choice by Enter or click, so the highlight it
 * tests already fits the current list. A choice ends in AddChosen, which changes the object, sends
 * the undo event and closes the window.
 */
#include "editor/ComponentWindow.h"

#include "editor/ComponentEvents.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/RoomEditor.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "input/GuiInternals.h"
#include "input/InputManager.h"
#include "reflection/TextWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>

namespace
{
constexpr int kEnter = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kUp = 0x26;
constexpr int kDown = 0x28;

const ImVec4 kSelectedMark(0.8f, 0.2f, 0.2f, 1.0f);
const ImVec4 kOtherMark(0.2f, 0.2f, 0.8f, 1.0f);
const ImVec4 kUnavailable(1.0f, 0.0f, 0.0f, 1.0f);
const ImVec4 kUnavailableHovered(1.0f, 0.2f, 0.2f, 1.0f);
const ImVec4 kUnavailableActive(0.8f, 0.0f, 0.0f, 1.0f);

GameObject* ShownObject()
{
  const ObjectEditor* editor = EditorSystem::Get().GetObjectEditor();
  return editor ? editor->GetCurrentObject() : nullptr;
}

bool Triggered(int code)
{
  return InputManager::KeyTriggered(code);
}
}

ComponentWindow::ComponentWindow() : EditorWindow("Add Component", 230.0f, 300.0f) {}

bool ComponentWindow::CanAdd(const GameObject* object, const std::string& typeName)
{
  return !object || (object->HasDependencies(typeName) && !object->FindComponentByName(typeName));
}

std::vector<std::string> ComponentWindow::WhyNot(const GameObject* object,
                                                 const std::string& typeName)
{
  // This test comes first: a type that is already there is reported as such, even if its
  // dependencies are missing too.
  if (object && object->FindComponentByName(typeName))
    return {"This component has already been added!"};
  std::vector<std::string> lines{"This component has dependencies:"};
  const std::vector<std::string>& dependencies = Component::GetDependencies(typeName);
  lines.insert(lines.end(), dependencies.begin(), dependencies.end());
  return lines;
}

void ComponentWindow::RebuildEntries()
{
  // Availability is worked out here and kept until the next rebuild. The highlight is not touched,
  // so a caller has to set m_Selection to suit the new list.
  const GameObject* object = ShownObject();
  m_Entries.clear();
  for (const std::string& name : Component::GetComponentNames())
    if (m_Filter.PassFilter(name.c_str()))
      m_Entries.push_back(Entry{CanAdd(object, name), name});
}

int ComponentWindow::FirstChoice() const
{
  // The filter's text without the blanks around it, which the filter
  // ignores too.
  std::string typed = m_Filter.InputBuf;
  // Text made only of blanks is erased whole here, since the search gives npos. The next line then
  // finds npos again, and npos + 1 wraps to 0, which is a valid position in the empty string.
  typed.erase(0, typed.find_first_not_of(' '));
  typed.erase(typed.find_last_not_of(' ') + 1);
  const auto sameLetters = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  // Only a full match counts: typing "mesh" picks an entry "Mesh" even when longer names
  // containing it are listed before it.
  for (std::size_t i = 0; i < m_Entries.size(); ++i)
  {
    const std::string& name = m_Entries[i].name;
    if (name.size() == typed.size() &&
        std::equal(name.begin(), name.end(), typed.begin(), sameLetters))
      return static_cast<int>(i);
  }
  // An empty list gives 0 as well, so the result is not always a valid index; Draw checks the
  // range before using it.
  return 0;
}

void ComponentWindow::OnOpen()
{
  m_Selection = 0;
  m_Filter.Clear();
  RebuildEntries();
  ForceSize(230.0f, 400.0f);
  m_FocusRequest = true;
}

void ComponentWindow::MoveSelection()
{
  // For an empty list this is -1, so neither key can move the highlight.
  const int last = static_cast<int>(m_Entries.size()) - 1;
  if (Triggered(kDown) && m_Selection < last)
    ++m_Selection;
  else if (Triggered(kUp) && m_Selection > 0)
    --m_Selection;
}

bool ComponentWindow::DrawEntry(int index, const GameObject* object)
{
  const Entry& entry = m_Entries[static_cast<std::size_t>(index)];
  // The mark has the same label in each row, so the row index is what keeps the ids apart.
  ImGui::PushID(index);
  ImGui::ColorButton("##Mark", index == m_Selection ? kSelectedMark : kOtherMark);
  ImGui::SameLine();
  if (!entry.available)
  {
    ImGui::PushStyleColor(ImGuiCol_Button, kUnavailable);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kUnavailableHovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kUnavailableActive);
  }
  // The button call stands first in the condition because it also draws the row; with the operands
  // swapped, unavailable types would not appear at all.
  const bool chosen = Meta::Widgets::TextButton(entry.name) && entry.available;
  if (!entry.available)
    ImGui::PopStyleColor(3);
  // The hover test refers to the last item drawn, so it must stay between the button and the
  // separator.
  if (!entry.available && ImGui::IsItemHovered())
  {
    ImGui::BeginTooltip();
    for (const std::string& line : WhyNot(object, entry.name))
      ImGui::TextUnformatted(line.c_str());
    ImGui::EndTooltip();
  }
  ImGui::Separator();
  ImGui::PopID();
  return chosen;
}

void ComponentWindow::AddChosen(const std::string& typeName)
{
  GameObject* object = ShownObject();
  // Dependencies are checked again because the entry's availability dates from the last rebuild.
  // Returning here leaves the window open.
  if (!object || !object->HasDependencies(typeName))
    return;
  // The event is built after the add, from the component the object now holds, and is sent only if
  // there is one. The preview update and the closing below happen either way.
  if (const Component* added = object->AddComponent(typeName))
  {
    const ObjectEditor* objectEditor = EditorSystem::Get().GetObjectEditor();
    const bool isArchetype = objectEditor && objectEditor->GetObjectType() == ObjectType::Archetype;
    EditorEvent::Send(std::make_unique<ComponentAddEvent>(*object, *added, isArchetype));
  }
  if (RoomEditor* roomEditor = EditorSystem::Get().GetRoomEditor())
    roomEditor->UpdateGraphicsObject(object);
  Close();
}

void ComponentWindow::Draw()
{
  if (m_FocusRequest)
  {
    // A field still in use would keep its own copy of the old filter text.
    GuiInternals::ReleaseActiveItem();
    // The focus goes to the next widget drawn, which is the filter field below, so no other widget
    // may come between them.
    ImGui::SetKeyboardFocusHere(0);
    m_FocusRequest = false;
  }
  // The GUI's own record of the click, which sees every press the window
  // passed on.  A press on a button of another window makes that button the
  // active item: the window under it still counts as hovered.
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow |
                              ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left))
  {
    Close();
    return;
  }
  if (Triggered(kEscape))
  {
    Close();
    return;
  }
  if (m_Filter.Draw("Name", -1.0f))
  {
    // The two steps belong in this order, because FirstChoice searches the rebuilt list.
    RebuildEntries();
    m_Selection = FirstChoice();
  }
  MoveSelection();

  std::string chosen;
  const bool hasSelection = m_Selection >= 0 && m_Selection < static_cast<int>(m_Entries.size());
  if (Triggered(kEnter) && hasSelection &&
      m_Entries[static_cast<std::size_t>(m_Selection)].available)
  {
    chosen = m_Entries[static_cast<std::size_t>(m_Selection)].name;
  }
  else
  {
    // Enter on an unavailable entry also ends up here, so the list is still drawn and nothing is
    // added.
    const GameObject* object = ShownObject();
    for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i)
      if (DrawEntry(i, object))
        chosen = m_Entries[static_cast<std::size_t>(i)].name;
  }
  // The add waits until the loop is over, so all rows of this frame are drawn for the object as it
  // was.
  if (!chosen.empty())
    AddChosen(chosen);
}
