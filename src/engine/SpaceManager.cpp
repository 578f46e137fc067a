/*
 * Runs three spaces as one engine-wide system and lists their objects. The constructor fills
 * m_Spaces once, and initialisation, updates and both listings then walk it in index order.
 * Resizing works through a function pointer kept outside the instance, so it can be installed
 * whether or not a manager exists. The editor list and the log listing read object positions
 * through type records, without naming the transform class.
 */
#include "engine/SpaceManager.h"

#include "core/GameLog.h"
#include "core/SingleInstance.h"
#include "core/Utf8.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/TypeRecord.h"
#include "reflection/TextWidgets.h"

#include <imgui.h>

#include <sstream>

namespace Engine
{
namespace
{
SingleInstance<SpaceManager> g_Instance;
SpaceManager::SpaceUIRefresh g_SpaceUIRefresh = nullptr;
}

SpaceManager& SpaceManager::Get()
{
  return g_Instance.Get();
}

bool SpaceManager::Exists()
{
  return g_Instance.Exists();
}

SpaceManager::SpaceManager()
{
  // The index given to a space is also its place in m_Spaces, which is what makes GetSpace(index)
  // a plain lookup.
  for (unsigned index = 0; index < 3; ++index)
    m_Spaces.push_back(std::make_unique<Space>(index));
}

// Defaulted here because destroying the unique_ptr elements needs the full Space class, which the
// header only declares.
SpaceManager::~SpaceManager() = default;

const Meta::Data* SpaceManager::GetType() const
{
  return &Meta::TypeOf<Engine::SpaceManager>();
}

Space* SpaceManager::GetSpace(unsigned index) const
{
  // The pointer stays owned by the manager. With three spaces, index 2 gives the last one and
  // index 3 gives null.
  return index < m_Spaces.size() ? m_Spaces[index].get() : nullptr;
}

void SpaceManager::Update(float dt)
{
  for (std::size_t i = 0; i < m_Spaces.size(); ++i)
    m_Spaces[i]->Update(dt);
}

void SpaceManager::Initialize()
{
  for (const auto& space : m_Spaces)
    space->InitializeSystems();
}

void SpaceManager::UpdateUI()
{
  if (!g_SpaceUIRefresh)
    return;
  for (const auto& space : m_Spaces)
    g_SpaceUIRefresh(*space);
}

void SpaceManager::SetSpaceUIRefresh(SpaceUIRefresh refresh)
{
  g_SpaceUIRefresh = refresh;
}

void SpaceManager::DrawObjectList()
{
  if (!ImGui::GetCurrentContext())
    return;
  for (const auto& space : m_Spaces)
  {
    if (!Meta::Widgets::TextCollapsingHeader(space->GetName()))
      continue;
    // The space's address scopes the ids below, so objects with equal ids in two spaces keep
    // separate widget state.
    ImGui::PushID(space.get());
    for (const auto& entry : space->GetObjects())
    {
      const GameObject& object = *entry.second;
      ImGui::Columns(2);
      ImGui::Text("%u", object.GetId());
      ImGui::NextColumn();
      Meta::Widgets::ShownTextItem(Util::ShownText(object.GetName()));
      ImGui::NextColumn();
      // Back to one column, so that the position field and the separator span the full width.
      ImGui::Columns(1);
      if (const Component* transform = object.FindComponentByName("Transform"))
      {
        // Shown only; an edit in this field is not applied to the object.
        float position[3] = {0.0f, 0.0f, 0.0f};
        // The result can be ignored: a failed read leaves the buffer untouched, and zeros are
        // shown.
        ReadTransformPosition(*transform, position);
        // Each field has the label "Position"; the object's id tells them apart for ImGui.
        ImGui::PushID(static_cast<int>(object.GetId()));
        ImGui::InputFloat3("Position", position);
        ImGui::PopID();
      }
      ImGui::Separator();
    }
    ImGui::PopID();
  }
}

void SpaceManager::PrintAllGameObjects()
{
  // The listing goes to the log, one entry per space.
  for (const auto& space : Get().m_Spaces)
  {
    // A fresh stream per space keeps one space's objects out of the next entry; a space without
    // objects logs just its name.
    std::ostringstream listing;
    for (const auto& entry : space->GetObjects())
    {
      const GameObject& object = *entry.second;
      listing << "[" << object.GetId() << "] " << object.GetName() << "\n";
      if (const Component* transform = object.FindComponentByName("Transform"))
      {
        float position[3] = {0.0f, 0.0f, 0.0f};
        ReadTransformPosition(*transform, position);
        listing << "x: " << position[0] << "y: " << position[1] << "z: " << position[2] << "\n";
      }
    }
    GameLog::Get().Write("GameObjects", space->GetName() + "\n" + listing.str(), nullptr, nullptr,
                         0);
  }
}
}
