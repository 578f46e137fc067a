/*
 * Keeps each parent and child link in two halves, m_ParentId in the child and m_ChildIds in the
 * parent, so linking and detaching have to edit two components. Methods turn an id into an object
 * with FindObject and reach its component with Of. At start Initialize hands each name to
 * CreateChild, which starts the child and so lets the child's own Hierarchy do the same.
 * Uninitialize passes destruction down to the listed children, so a child that is to outlive its
 * parent must be detached first.
 */
#include "engine/Hierarchy.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/MemberRecord.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <algorithm>
#include <set>

// ---- start and stop ---------------------------------------------------------

void Hierarchy::Initialize()
{
  // Walked by index with the size read at each step, because starting a child runs other code, and
  // iterators would dangle if the list grew meanwhile.
  for (std::size_t i = 0; i < m_Children.size(); ++i)
    CreateChild(m_Children[i]);
}

void Hierarchy::CreateChild(const std::string& name)
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  if (!space)
    return;

  // An entry may be a file path; the lookup takes only its file name. An id of 0 means that no
  // such archetype was found.
  const std::string archetypeName = Util::GetFileName(name);
  const unsigned archetypeId = Engine::ArchetypeManager::Find(archetypeName);
  if (archetypeId == 0)
  {
    EH_ERROR("The hierarchy of \"" + owner->GetName() +
             "\" names a child archetype that does not exist: " + name);
    return;
  }
  // A child made from the archetype of the owner or of one of its ancestors
  // would make the same children again, without end.
  if (IsAncestorArchetype(archetypeId))
  {
    EH_ERROR("The hierarchy of \"" + owner->GetName() + "\" names the child archetype " +
             archetypeName +
             ", which is the object's own archetype or one of its parents'; "
             "the child is not made");
    return;
  }

  // Created without being started, so that the link can be made before any of the child's start-up
  // runs.
  GameObject* child = space->CreateObjectUninitialized(archetypeId);
  if (!child)
    return;
  Hierarchy* link = Of(child);
  if (!link)
  {
    EH_ERROR("You need to attach a hierarchy component to each child!");
    // Added uninitialized, as the child itself has not been started yet.
    link = static_cast<Hierarchy*>(child->AddComponentUninitialized("Hierarchy"));
  }
  // Both halves of the link must stand before child->Initialize: the child's own CreateChild calls
  // climb m_ParentId to find repeated archetypes, and without it the climb would stop at the
  // child.
  if (link)
    link->m_ParentId = owner->GetId();
  m_ChildIds.push_back(child->GetId());
  child->Initialize();
}

// Climbs from this object through the parent ids and compares archetypes on the way. If A names B
// and B names A, object 1 (A) makes object 2 (B); when 2 is about to make an A, the climb goes
// from 2 to 1, finds A and refuses.
bool Hierarchy::IsAncestorArchetype(unsigned archetypeId) const
{
  std::set<unsigned> visited;
  for (const Hierarchy* link = this; link && link->GetOwner();)
  {
    const GameObject* object = link->GetOwner();
    // Parent links can be set by hand through AddChild and may form a ring; meeting an id a second
    // time ends the climb.
    if (!visited.insert(object->GetId()).second)
      break;
    if (object->GetArchetype() == archetypeId)
      return true;
    const GameObject* parent = link->FindObject(link->m_ParentId);
    link = parent ? Of(parent) : nullptr;
  }
  return false;
}

void Hierarchy::Uninitialize()
{
  for (unsigned id : m_ChildIds)
    DestroyObject(FindObject(id));
}

std::unique_ptr<Component> Hierarchy::Clone() const
{
  auto clone = std::make_unique<Hierarchy>(*this);
  // The clone is given this component's owner; its names and ids come from the copy.
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* Hierarchy::GetType() const
{
  return &Meta::TypeOf<Hierarchy>();
}

bool Hierarchy::DisplayToEditor()
{
  bool changed = false;
  for (std::size_t i = 0; i < m_Children.size();)
  {
    // Every row uses the same labels, so the row number is what gives ImGui distinct ids for them.
    ImGui::PushID(static_cast<int>(i));
    changed |= Meta::Widgets::EditString("Child", m_Children[i]);
    ImGui::SameLine();
    const bool remove = ImGui::Button("Remove");
    ImGui::PopID();
    if (remove)
    {
      m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
      // The index stays put because the next entry has moved into it: after removing entry 1 of 3,
      // the old entry 2 is now entry 1.
      continue;
    }
    ++i;
  }
  if (ImGui::Button("Add New Child"))
  {
    // The new entry is an empty name for the user to fill in; adding it already counts as a
    // change.
    m_Children.emplace_back();
    return true;
  }
  return changed;
}

// ---- lookups ------------------------------------------------------------------

GameObject* Hierarchy::FindObject(unsigned id) const
{
  const GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  // Id 0 stands for no object; detaching a child sets its parent id to 0.
  if (!space || id == 0)
    return nullptr;
  return space->GetGameObject(id);
}

Hierarchy* Hierarchy::Of(const GameObject* object)
{
  return object ? object->GetComponent<Hierarchy>() : nullptr;
}

void Hierarchy::DestroyObject(GameObject* object)
{
  if (object && object->GetSpace())
    object->GetSpace()->DestroyObject(object);
}

// ---- the methods ----------------------------------------------------------------

GameObject* Hierarchy::GetParent() const
{
  return FindObject(m_ParentId);
}

int Hierarchy::GetChildIndex() const
{
  const Hierarchy* parent = Of(GetParent());
  // Gives -1 when there is no parent, when the parent has no Hierarchy, or when its list lacks
  // this id. With the list 7, 9, 12 the object 9 gets 1.
  if (!parent || !GetOwner())
    return -1;
  const auto& ids = parent->m_ChildIds;
  auto it = std::find(ids.begin(), ids.end(), GetOwner()->GetId());
  return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

void Hierarchy::AddChild(GameObject* child)
{
  if (!child)
  {
    EH_ERROR("AddChild was given no object");
    return;
  }
  Hierarchy* link = Of(child);
  if (!link)
  {
    // AddComponent can fail to give a Hierarchy, so the component is looked up again and checked
    // before either half of the link is written.
    child->AddComponent("Hierarchy");
    link = Of(child);
  }
  if (!link)
    return;
  link->m_ParentId = GetOwner() ? GetOwner()->GetId() : 0;
  m_ChildIds.push_back(child->GetId());
}

void Hierarchy::ReplaceChild(GameObject* child, unsigned index)
{
  if (!child)
  {
    EH_ERROR("ReplaceChild was given no object");
    return;
  }
  if (index >= m_ChildIds.size())
    return;
  // The slot is replaced only while its old object can still be found; otherwise the list is left
  // unchanged.
  GameObject* old = FindObject(m_ChildIds[index]);
  if (!old)
    return;
  DestroyObject(old);
  m_ChildIds[index] = child->GetId();
}

GameObject* Hierarchy::GetChild(unsigned index) const
{
  if (index >= m_ChildIds.size())
    return nullptr;
  return FindObject(m_ChildIds[index]);
}

void Hierarchy::DetachChildByIndex(unsigned index)
{
  if (index >= m_ChildIds.size())
    return;
  // The child's half is cleared first, since the id needed to find it goes with the erase. When
  // the object or its Hierarchy cannot be found, the entry stays listed.
  Hierarchy* link = Of(FindObject(m_ChildIds[index]));
  if (!link)
    return;
  link->m_ParentId = 0;
  m_ChildIds.erase(m_ChildIds.begin() + index);
}

void Hierarchy::DetachChild(unsigned id)
{
  // Turns the id into its position and leaves the rest to DetachChildByIndex; an unlisted id does
  // nothing.
  auto it = std::find(m_ChildIds.begin(), m_ChildIds.end(), id);
  if (it != m_ChildIds.end())
    DetachChildByIndex(static_cast<unsigned>(it - m_ChildIds.begin()));
}

void Hierarchy::DetachChildren()
{
  // Children that no longer exist are skipped, yet the whole list is emptied afterwards.
  for (unsigned id : m_ChildIds)
    if (Hierarchy* link = Of(FindObject(id)))
      link->m_ParentId = 0;
  m_ChildIds.clear();
}

void Hierarchy::DestroyParent()
{
  GameObject* parent = GetParent();
  Hierarchy* link = Of(parent);
  if (!link)
    return;
  // Must come before the destruction: the parent's Uninitialize destroys whatever is still listed,
  // which would take this object and its siblings along.
  link->DetachChildren();
  DestroyObject(parent);
}

void Hierarchy::DestroyChildByIndex(unsigned index)
{
  if (index >= m_ChildIds.size())
    return;
  GameObject* child = FindObject(m_ChildIds[index]);
  if (!child)
    return;
  // Taken off the list before the destruction, which moves later children down by one index.
  m_ChildIds.erase(m_ChildIds.begin() + index);
  DestroyObject(child);
}

void Hierarchy::DestroyChild(unsigned id)
{
  auto it = std::find(m_ChildIds.begin(), m_ChildIds.end(), id);
  if (it == m_ChildIds.end())
    return;
  // Both the listing and the object are required; an id that finds no object stays in the list.
  GameObject* child = FindObject(id);
  if (!child)
    return;
  m_ChildIds.erase(it);
  DestroyObject(child);
}

void Hierarchy::DestroyChildren()
{
  for (unsigned id : m_ChildIds)
    DestroyObject(FindObject(id));
}

bool Hierarchy::HasChild(unsigned id) const
{
  return std::find(m_ChildIds.begin(), m_ChildIds.end(), id) != m_ChildIds.end();
}

void Hierarchy::DetachFromParent()
{
  // Goes through the parent's component so that both halves of the link are cleared; without a
  // parent nothing happens.
  Hierarchy* link = Of(GetParent());
  if (link && GetOwner())
    link->DetachChild(GetOwner()->GetId());
}

// ---- registration --------------------------------------------------------------

template <>
void Meta::Register<Hierarchy>(Meta::Data& record)
{
  Meta::Registrar<Hierarchy> r(record, "Hierarchy");
  r.ValueHandler();
  r.Parent<Component>();
  // This getter goes on GameObject's record, not on this one, so that an object offers its
  // Hierarchy as a property.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Hierarchy*>::Create(
      "Hierarchy", &GameObject::GetComponent<Hierarchy>))
    .SetExpose();
  Component::RegisterComponentType<Hierarchy>("Hierarchy", &record);
  // Only the names are serialized. Object ids belong to a running space, and Initialize builds the
  // links anew from the names.
  r.AddMember(Meta::MemberD_class<Hierarchy, std::vector<std::string>>::Create(
                "m_Children", &Hierarchy::m_Children))
    .SetSerialize();
  r.AddMethod("GetParent", &Hierarchy::GetParent).SetExpose();
  r.AddMethod("GetChildIndex", &Hierarchy::GetChildIndex).SetExpose();
  r.AddMethod("AddChild", &Hierarchy::AddChild).SetExpose();
  r.AddMethod("ReplaceChild", &Hierarchy::ReplaceChild).SetExpose();
  r.AddMethod("GetChild", &Hierarchy::GetChild).SetExpose();
  r.AddMethod("GetNumberOfChildren", &Hierarchy::GetNumberOfChildren).SetExpose();
  r.AddMethod("DetachChildByIndex", &Hierarchy::DetachChildByIndex).SetExpose();
  r.AddMethod("DetachChild", &Hierarchy::DetachChild).SetExpose();
  r.AddMethod("DetachChildren", &Hierarchy::DetachChildren).SetExpose();
  r.AddMethod("DestroyParent", &Hierarchy::DestroyParent).SetExpose();
  r.AddMethod("DestroyChildByIndex", &Hierarchy::DestroyChildByIndex).SetExpose();
  r.AddMethod("DestroyChild", &Hierarchy::DestroyChild).SetExpose();
  r.AddMethod("DestroyChildren", &Hierarchy::DestroyChildren).SetExpose();
  r.AddMethod("HasChild", &Hierarchy::HasChild).SetExpose();
  r.AddMethod("DetachFromParent", &Hierarchy::DetachFromParent).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
