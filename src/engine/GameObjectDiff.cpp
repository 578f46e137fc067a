// Objects as differences from their archetypes: comparing components,
// writing an object as its differences, carrying archetype edits over to the
// objects made from it, the components an object removed, taking another
// object's components, copying graphics components, and the component panel
// of the in-game editor.
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/ComponentPanel.h"
#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "reflection/Member.h"
#include "reflection/Property.h"
#include "reflection/Serializer.h"
#include "reflection/TextWidgets.h"

#include <imgui.h>

#include <algorithm>

namespace
{
// The block of one text at one line (a text's name is shared by all its
// places, so the same name object means the same text).
bool SameBlock(const Util::BlockPlace& one, const Util::BlockPlace& other)
{
  const Util::FilePlace a = one.Block();
  const Util::FilePlace b = other.Block();
  return one.IsKnown() == other.IsKnown() && &a.File() == &b.File() && a.Line() == b.Line();
}

struct ScriptRoutines
{
  const Meta::Data* type = nullptr;
  GameObject::ScriptDiff diff;
  GameObject::ScriptApply apply;
};

ScriptRoutines& Scripts()
{
  static ScriptRoutines routines;
  return routines;
}

Engine::ComponentPanelHooks& PanelHooks()
{
  static Engine::ComponentPanelHooks hooks;
  return hooks;
}

bool IsScriptComponent(const Component& component)
{
  const ScriptRoutines& scripts = Scripts();
  return scripts.type && component.GetType() == scripts.type;
}

// Entries are handed the object's address: every component class derives
// from Component alone, so the Component part starts the object.
void* Address(const Component& component)
{
  return const_cast<void*>(static_cast<const void*>(&component));
}

// Calls `visit` with every type record from the component's own up to, not
// including, Component's.
template <class Visit>
void WalkTypes(const Component& component, Visit visit)
{
  const Meta::Data* componentType = &Meta::TypeOf<Component>();
  for (const Meta::Data* type = component.GetType(); type && type != componentType;
       type = type->GetParent())
    visit(*type);
}

bool Contains(const Util::PointerView<Component>& components, const Component* component)
{
  return std::find(components.begin(), components.end(), component) != components.end();
}

// Whether two components of one type hold the same values: every member and
// property written to files, the base types' included (a script component
// compares its variables).
bool SameValues(const Component& component, const Component& other)
{
  if (IsScriptComponent(component))
    return component.Compare(other);
  const GameObject::ComponentDiff diff = GameObject::MakeComponentDiff(component, &other);
  return diff.changedMembers.empty() && diff.changedProperties.empty();
}
}

// ---- Component's part --------------------------------------------------------------

void Component::WriteStream(Util::Serializer& serializer, const Component& reference, bool forceA,
                            bool forceB) const
{
  serializer.Write<Component>(GetTypeName(), *this, reference, forceA, forceB, &GetStatedEntries());
}

namespace Engine
{
void SetComponentPanelHooks(ComponentPanelHooks hooks)
{
  PanelHooks() = std::move(hooks);
}

const ComponentPanelHooks& GetComponentPanelHooks()
{
  return PanelHooks();
}
}

void GameObject::SetScriptDiffRoutines(const Meta::Data* scriptType, ScriptDiff diff,
                                       ScriptApply apply)
{
  Scripts() = ScriptRoutines{scriptType, std::move(diff), std::move(apply)};
}

// ---- differences ---------------------------------------------------------------------

GameObject::ComponentDiff GameObject::MakeComponentDiff(const Component& component,
                                                        const Component* other)
{
  ComponentDiff diff;
  diff.typeId = component.GetId();
  if (!other)
  {
    diff.added = true;
    return diff;
  }
  if (IsScriptComponent(component))
  {
    if (Scripts().diff)
      Scripts().diff(component, other, diff);
    return diff;
  }
  WalkTypes(component, [&](const Meta::Data& type) {
    for (const auto& member : type.GetMembers())
      if (member.second->IsSerialized() &&
          !member.second->Compare(Address(component), Address(*other)))
        diff.changedMembers.push_back(member.second.get());
    for (const auto& property : type.GetProperties())
      if (property.second->IsSerialized() &&
          !property.second->Compare(Address(component), Address(*other)))
        diff.changedProperties.push_back(property.second.get());
  });
  return diff;
}

std::vector<GameObject::ComponentDiff> GameObject::Diff(const GameObject& other) const
{
  std::vector<ComponentDiff> diffs;
  for (const Component* component : GetComponents())
    diffs.push_back(MakeComponentDiff(*component, other.GetComponent(component->GetId())));
  for (const Component* theirs : other.GetComponents())
  {
    if (GetComponent(theirs->GetId()))
      continue;
    const bool listed = std::any_of(diffs.begin(), diffs.end(), [&](const ComponentDiff& d) {
      return d.missing && d.typeId == theirs->GetId();
    });
    if (listed)
      continue;
    ComponentDiff diff;
    diff.typeId = theirs->GetId();
    diff.missing = true;
    diffs.push_back(diff);
  }
  return diffs;
}

void GameObject::ApplyArchetypeChange(const std::vector<ComponentDiff>& diffs,
                                      const GameObject& before, const GameObject& after)
{
  if (m_ArchetypeId != after.GetArchetype())
    return;
  for (const ComponentDiff& diff : diffs)
  {
    Component* mine = GetComponent(diff.typeId);
    const Component* old = before.GetComponent(diff.typeId);
    const Component* now = after.GetComponent(diff.typeId);
    if (diff.added)
    {
      // An object that already has a component of the type keeps it (a
      // second one would never be found by its type), and one that removed
      // it goes on without it.
      if (now && !mine && !IsNotedRemoved(now->GetTypeName()))
        AddComponent(now->CloneWithPlace());
    }
    else if (diff.missing)
    {
      // A component whose entries the object states (or whose values are
      // its own) is kept whole: it showed the archetype's other values too,
      // and it keeps them now that no archetype gives them.
      if (mine && old && !mine->StatesAny() && SameValues(*mine, *old))
        RemoveComponent(mine);
    }
    else if (mine && old && now)
    {
      // A component taken from the archetype as it was names the block of
      // the archetype as it is now.
      if (SameBlock(mine->GetPlace(), old->GetPlace()))
        mine->SetPlace(now->GetPlace());
      if (IsScriptComponent(*mine))
      {
        if (Scripts().apply)
          Scripts().apply(*mine, diff, *old, *now);
        continue;
      }
      // An entry the object states keeps its value, whatever the archetype's.
      for (Meta::Member* member : diff.changedMembers)
        if (!mine->States(member->GetName()) && member->Compare(Address(*mine), Address(*old)))
          member->SetFromOther(Address(*mine), Address(*now));
      for (Meta::Property* property : diff.changedProperties)
        if (!mine->States(property->GetName()) && property->Compare(Address(*mine), Address(*old)))
          property->SetFromOther(Address(*mine), Address(*now));
    }
  }
}

// ---- writing -------------------------------------------------------------------------

void GameObject::WriteStream(Util::Serializer& serializer, const GameObject* archetype) const
{
  for (const Component* component : GetComponents())
  {
    const Component* reference = archetype ? archetype->GetComponent(component->GetId()) : nullptr;
    std::unique_ptr<Component> fresh;
    if (!reference)
    {
      fresh = Component::Create(component->GetTypeName());
      reference = fresh.get();
    }
    if (!reference)
    {
      // A type that is not registered cannot be read back either.
      EH_ERROR("The component " + component->GetTypeName() +
               " cannot be written: its type is not registered");
      continue;
    }
    component->WriteStream(serializer, *reference, archetype == nullptr, fresh != nullptr);
  }
  if (!archetype)
    return;
  const auto writeRemoval = [&serializer](const std::string& typeName) {
    serializer.Indent();
    serializer.stream << "~" << typeName << "\n";
    serializer.Indent();
    serializer.stream << "{\n";
    serializer.Indent();
    serializer.stream << "}\n";
  };
  for (const Component* theirs : archetype->GetComponents())
    if (!GetComponent(theirs->GetId()))
      writeRemoval(theirs->GetTypeName());
  // A removal the archetype gives no occasion for now stays in the file, for
  // when the archetype has the component again.
  for (const std::string& typeName : m_RemovedTypes)
    if (!FindComponentByName(typeName) && !archetype->FindComponentByName(typeName))
      writeRemoval(typeName);
}

// ---- removals and taking another object's components -------------------------------------

void GameObject::NoteRemoved(const std::string& typeName)
{
  if (!IsNotedRemoved(typeName))
    m_RemovedTypes.push_back(typeName);
}

bool GameObject::IsNotedRemoved(const std::string& typeName) const
{
  return std::find(m_RemovedTypes.begin(), m_RemovedTypes.end(), typeName) != m_RemovedTypes.end();
}

void GameObject::RemoveOwnComponent(Component* component)
{
  if (!Contains(GetComponents(), component))
    return;
  const std::string typeName = component->GetTypeName();
  const bool fromArchetype = ArchetypeComponent(*component) != nullptr;
  RemoveComponent(component);
  if (fromArchetype && !FindComponentByName(typeName))
    NoteRemoved(typeName);
}

bool GameObject::HasSameComponents(const GameObject& other) const
{
  const Util::PointerView<Component> mine = GetComponents();
  const Util::PointerView<Component> theirs = other.GetComponents();
  if (mine.size() != theirs.size())
    return false;
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (mine[i]->GetId() != theirs[i]->GetId() || !SameValues(*mine[i], *theirs[i]))
      return false;
  return true;
}

void GameObject::TakeComponentsOf(GameObject& other)
{
  // Last first: a component never outlives one it may lean on that came
  // before it in the list.
  while (!m_Components.empty())
    RemoveComponent(m_Components.back().get());
  std::vector<std::unique_ptr<Component>> taken = std::move(other.m_Components);
  other.m_Components.clear();
  for (std::unique_ptr<Component>& component : taken)
    Append(std::move(component), m_Initialized);
  // The graphics parts start once all parts are there (a mesh finds its
  // transform wherever it stands in the list).
  if (m_GraphicsOnly)
    InitializeGraphics();
  m_Place = other.m_Place;
  m_RemovedTypes = other.m_RemovedTypes;
}

// ---- graphics previews ------------------------------------------------------------------

void GameObject::CopyGraphicsComponents(GameObject& other) const
{
  for (const Meta::Data* type : Engine::TypesOfKind(Engine::TypeKind::GraphicsComponent))
  {
    const Component* mine = GetComponent(type->GetId());
    Component* theirs = other.GetComponent(type->GetId());
    if (mine && !theirs)
      other.AddComponent(mine->Clone());
    else if (!mine && theirs)
      other.RemoveComponent(theirs);
    else if (mine && theirs)
      CopyComponentValues(*mine, *theirs);
  }
}

void GameObject::CopyComponentValues(const Component& from, Component& to)
{
  WalkTypes(from, [&](const Meta::Data& record) {
    for (const auto& member : record.GetMembers())
      if (member.second->IsSerialized())
        member.second->SetFromOther(Address(to), Address(from));
    for (const auto& property : record.GetProperties())
      if (property.second->IsSerialized())
        property.second->SetFromOther(Address(to), Address(from));
  });
}

void GameObject::CopyComponentValues(const Component& from, Component& to,
                                     const ComponentDiff& changes)
{
  for (const Meta::Member* member : changes.changedMembers)
    member->SetFromOther(Address(to), Address(from));
  for (const Meta::Property* property : changes.changedProperties)
    property->SetFromOther(Address(to), Address(from));
}

// ---- the component panel ------------------------------------------------------------------

bool GameObject::IsArchetypeItself() const
{
  return Engine::ArchetypeManager::Get().GetArchetype(m_ArchetypeId) == this;
}

void GameObject::NoteStated(Component& component, const ComponentDiff& changes)
{
  for (const Meta::Member* member : changes.changedMembers)
    component.NoteStated(member->GetName());
  for (const Meta::Property* property : changes.changedProperties)
    component.NoteStated(property->GetName());
}

const Component* GameObject::ArchetypeComponent(const Component& component) const
{
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(m_ArchetypeId);
  if (!archetype || archetype == this)
    return nullptr;
  return archetype->GetComponent(component.GetId());
}

const Component* GameObject::RestoreReference(const Component& component) const
{
  if (IsArchetypeItself())
    return nullptr;
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetFileArchetype(m_ArchetypeId);
  return archetype ? archetype->GetComponent(component.GetId()) : nullptr;
}

Component* GameObject::RestoreComponent(Component* component)
{
  if (!Contains(GetComponents(), component))
    return nullptr;
  const Component* original = RestoreReference(*component);
  std::unique_ptr<Component> replacement =
    original ? original->CloneWithPlace() : Component::Create(component->GetTypeName());
  if (!replacement)
    return nullptr;
  RemoveComponent(component);
  return AddComponent(std::move(replacement));
}

bool GameObject::DisplayToEditor()
{
  using Hooks = Engine::ComponentPanelHooks;
  const Hooks& hooks = PanelHooks();
  const Hooks::ObjectType shown = hooks.objectType ? hooks.objectType() : Hooks::ObjectType::None;
  const auto ask = [&hooks](const std::string& message, std::function<void()> action) {
    if (hooks.confirm)
      hooks.confirm(message, std::move(action));
    else
      action();
  };
  // An answer may come frames later: the object must still exist (found
  // through its handle before it is touched) and hold the component.
  const GameObjectHandle self = GetHandle();
  const auto stillHere = [self](const Component* component) -> GameObject* {
    GameObject* object = self.Get();
    return object && Contains(object->GetComponents(), component) ? object : nullptr;
  };
  bool changedAny = false;

  // The list may change under the buttons; walk a copy and skip what is gone.
  const std::vector<Component*> components = GetComponents().ToVector();
  for (Component* component : components)
  {
    if (!Contains(GetComponents(), component))
      continue;
    std::unique_ptr<Component> snapshot = component->Clone();
    const std::string typeName = component->GetTypeName();
    if (!Meta::Widgets::TextCollapsingHeader(typeName))
      continue;
    ImGui::PushID(Meta::Widgets::TextId(typeName).c_str());

    if (ImGui::Button("Remove") && CanRemoveComponent(typeName))
    {
      ask("Delete component: " + typeName + "?", [component, shown, stillHere] {
        GameObject* object = stillHere(component);
        if (!object)
          return;
        const Hooks& now = PanelHooks();
        if (now.componentDeleted)
          now.componentDeleted(*object, *component, shown == Hooks::ObjectType::Archetype);
        object->RemoveOwnComponent(component);
        if (now.refreshPreview)
          now.refreshPreview(*object);
      });
    }
    ImGui::SameLine();
    if (ImGui::Button("Restore") && Contains(GetComponents(), component))
    {
      changedAny = true;
      const std::string message =
        RestoreReference(*component)
          ? "Do you want to restore this component back to the Archetype's values?"
          : "Do you want to restore this component back to the default values?";
      ask(message, [component, shown, stillHere] {
        GameObject* object = stillHere(component);
        if (!object)
          return;
        // The component as it was and its place, for the editor's record.
        const std::unique_ptr<Component> before = component->CloneWithPlace();
        const std::vector<Component*> list = object->GetComponents().ToVector();
        const auto place =
          static_cast<std::size_t>(std::find(list.begin(), list.end(), component) - list.begin());
        const Component* restored = object->RestoreComponent(component);
        const Hooks& now = PanelHooks();
        if (restored && now.componentRestored)
          now.componentRestored(*object, *before, place, *restored,
                                shown == Hooks::ObjectType::Archetype);
        if (now.refreshPreview)
          now.refreshPreview(*object);
      });
    }

    if (Contains(GetComponents(), component))
    {
      ImGui::TreePush(typeName.c_str());
      const bool changed = component->DisplayToEditor();
      ImGui::TreePop();
      if (changed)
      {
        changedAny = true;
        const ComponentDiff diff = MakeComponentDiff(*component, snapshot.get());
        if (!diff.changedMembers.empty() || !diff.changedProperties.empty())
        {
          // What a person sets on a room object is the object's own, also a
          // value equal to the archetype's: its file states it from now on.
          if (shown != Hooks::ObjectType::Archetype && !IsArchetypeItself())
            NoteStated(*component, diff);
          if (shown == Hooks::ObjectType::ObjectInstance && hooks.instanceEdited)
            hooks.instanceEdited(*this, diff, *component, *snapshot);
          else if (shown == Hooks::ObjectType::Archetype && hooks.archetypeEdited)
            hooks.archetypeEdited(*this, m_ArchetypeId, diff, *component, *snapshot);
        }
      }
    }
    ImGui::PopID();
  }
  return changedAny;
}
