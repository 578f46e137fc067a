/*
 * Places one archetype, drawn at random, at a marker according to the room's current biome, and
 * supplies the editor rows and reflection records for it. Initialize finds the biome's entry,
 * draws an index by weight, resolves that name to an archetype id and creates the object in the
 * owner's space. A placed object may carry a marker itself, so the archetypes already on the path
 * are handed down before it is initialised. In the editor, the shared panel functions walk the
 * entries and call back into the row function here. Names and weights are parallel lists, so edits
 * must keep their indices in step.
 */
#include "gameplay/BiomeObject.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/BiomeDraw.h"
#include "gameplay/BiomePanel.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

#include <algorithm>

namespace
{
// The rows of an entry's archetype list: a name (red when it is no
// archetype), its weight and "Remove" per row, then "Add".
bool EditArchetypeEntry(BiomeObjectInfo& info)
{
  bool changed = false;
  std::size_t i = 0;
  while (i < info.m_Archetypes.size())
  {
    // The rows use the same labels, so the index scopes their ImGui ids; without it the fields and
    // buttons of different rows would collide.
    ImGui::PushID(static_cast<int>(i));
    ImGui::Separator();
    // Looked up once, before the field can alter the name, so the push and pop of the red style
    // stay paired even when the edit makes the name valid.
    const bool unknown = Engine::ArchetypeManager::Find(info.m_Archetypes[i]) == 0;
    if (unknown)
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.0f, 0.0f, 1.0f));
    changed |= Meta::Widgets::EditString("Archetype", info.m_Archetypes[i]);
    // A row past the end of the weight list gets no weight field.
    if (i < info.m_ArchetypeWeights.size())
      changed |= ImGui::InputFloat("Weight", &info.m_ArchetypeWeights[i]);
    if (unknown)
      ImGui::PopStyleColor();
    bool removed = false;
    if (ImGui::Button("Remove"))
    {
      // Both lists lose the same index, so the later weights stay with their names.
      info.m_Archetypes.erase(info.m_Archetypes.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < info.m_ArchetypeWeights.size())
        info.m_ArchetypeWeights.erase(info.m_ArchetypeWeights.begin() +
                                      static_cast<std::ptrdiff_t>(i));
      removed = changed = true;
    }
    ImGui::PopID();
    // After a removal the next row has moved to i, so i stays: removing B from A, B, C leaves C at
    // index 1, which the next pass draws.
    if (!removed)
      ++i;
  }
  if (ImGui::Button("Add"))
  {
    info.m_Archetypes.emplace_back();
    info.m_ArchetypeWeights.push_back(1.0f);
    changed = true;
  }
  ImGui::Separator();
  return changed;
}
}

// ---- BiomeObjectInfo --------------------------------------------------------------

const Meta::Data* BiomeObjectInfo::GetType() const
{
  return &Meta::TypeOf<BiomeObjectInfo>();
}

bool BiomeObjectInfo::operator==(const BiomeObjectInfo& other) const
{
  // Order counts, and the weights are compared as exact floats.
  return m_Name == other.m_Name && m_Archetypes == other.m_Archetypes &&
         m_ArchetypeWeights == other.m_ArchetypeWeights;
}

// ---- BiomeObject ----------------------------------------------------------------------

void BiomeObject::Initialize()
{
  GameObject* owner = GetOwner();
  if (!owner)
    return;
  const BiomeObjectInfo* info =
    Biomes::FindEntry(m_BiomeObjectInfos, RoomManager::Get().GetCurrentBiomeName());
  // A biome without an entry leaves the marker idle with no message, whereas an entry with an
  // empty list is reported below.
  if (!info)
    return;
  if (info->m_Archetypes.empty())
  {
    EH_ERROR("The archetype " + Engine::ArchetypeManager::Get().GetNameById(owner->GetArchetype()) +
             " has a BiomeObject component with no archetypes to choose from; nothing is "
             "placed.\nBiome: " +
             info->m_Name + Engine::DataPlace(*this, "BiomeObjectInfos"));
    return;
  }
  const std::size_t index =
    Biomes::DrawWeightedIndex(info->m_ArchetypeWeights, info->m_Archetypes.size());
  // A name that is no archetype gives 0, and the draw then ends without a message.
  const unsigned id = Engine::ArchetypeManager::Find(info->m_Archetypes[index]);
  Engine::Space* space = owner->GetSpace();
  if (id == 0 || !space)
    return;

  // The placing chain down to this marker; a drawn archetype already on it
  // (itself, or A -> B -> A) would recurse until the stack ran out.
  std::vector<unsigned> chain = m_PlacedBy;
  if (owner->GetArchetype() != 0)
    chain.push_back(owner->GetArchetype());
  // With m_PlacedBy {5} on a marker of archetype 7 the chain is {5, 7}: a draw of 5 or 7 is
  // refused, a draw of 9 goes ahead.
  if (std::find(chain.begin(), chain.end(), id) != chain.end())
  {
    const Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
    std::string loop;
    for (const unsigned placing : chain)
      loop += archetypes.GetNameById(placing) + " -> ";
    loop += archetypes.GetNameById(id);
    EH_ERROR("BiomeObject components place archetypes in a loop: " + loop + ". The archetype " +
             archetypes.GetNameById(id) + " is not placed again here.");
    return;
  }

  // Creation and initialisation are separate steps so that the chain can be set in between: the
  // placed object's own marker reads it in Initialize, and would otherwise start its loop check
  // from an empty list.
  GameObject* placed = space->CreateObjectUninitialized(id);
  if (!placed)
    return;
  if (BiomeObject* next = placed->GetComponent<BiomeObject>())
    next->m_PlacedBy = std::move(chain);
  placed->Initialize();
  Transform* placedTransform = placed->GetComponent<Transform>();
  const Transform* marker = owner->GetComponent<Transform>();
  if (placedTransform && marker)
    placedTransform->m_Position = marker->m_Position;
}

std::unique_ptr<Component> BiomeObject::Clone() const
{
  return std::make_unique<BiomeObject>(*this);
}

const Meta::Data* BiomeObject::GetType() const
{
  return &Meta::TypeOf<BiomeObject>();
}

bool BiomeObject::DisplayToEditor()
{
  // One name field for every BiomeObject panel, kept from frame to frame.
  static std::string newName;
  bool changed = Biomes::EditEntries(m_BiomeObjectInfos, "BiomeObjectInfoTab", &EditArchetypeEntry);
  // The |= operator does not short-circuit, so the name field and button are drawn even in a frame
  // where an entry changed.
  changed |= Biomes::AddEntry(m_BiomeObjectInfos, newName, false);
  return changed;
}

// ---- registration -----------------------------------------------------------------------

template <>
void Meta::Register<BiomeObjectInfo>(Meta::Data& record)
{
  Meta::Registrar<BiomeObjectInfo> r(record, "BiomeObjectInfo");
  r.ValueHandler();
  r.Description("The archetypes one biome may place at a BiomeObject marker.");
  r.AddMember("m_Name", &BiomeObjectInfo::m_Name).SetSerialize();
  r.AddMember("m_Archetypes", &BiomeObjectInfo::m_Archetypes).SetSerialize();
  r.AddMember("m_ArchetypeWeights", &BiomeObjectInfo::m_ArchetypeWeights).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<BiomeObject>(Meta::Data& record)
{
  Meta::Registrar<BiomeObject> r(record, "BiomeObject");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("Places an archetype drawn for the current biome where its object stands.");
  r.Parent<Component>();
  // m_PlacedBy is not registered, since it is run-time state written by the placing marker.
  r.AddMember("m_BiomeObjectInfos", &BiomeObject::m_BiomeObjectInfos).SetSerialize();
  Component::AddDependency("BiomeObject", "Transform");
  Component::RegisterComponentType<BiomeObject>("BiomeObject", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, BiomeObject*>::Create(
      "BiomeObject", &GameObject::GetComponent<BiomeObject>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
