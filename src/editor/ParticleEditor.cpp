#include "editor/ParticleEditor.h"

#include "editor/EditorSystem.h"
#include "editor/FieldEditRecorder.h"
#include "editor/ObjectEditor.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/Data.h"

#include <imgui.h>

#include <algorithm>

namespace
{
bool HasEmitter(const GameObject& object)
{
  return object.FindComponentByName("Emitter") != nullptr;
}

GameObject* ShownObject()
{
  ObjectEditor* objectEditor = EditorSystem::Get().GetObjectEditor();
  return objectEditor ? objectEditor->GetCurrentObject() : nullptr;
}

ObjectType ShownType()
{
  const ObjectEditor* objectEditor = EditorSystem::Get().GetObjectEditor();
  return objectEditor ? objectEditor->GetObjectType() : ObjectType::None;
}
}

ParticleEditor::ParticleEditor() : EditorWindow("Particle Editor") {}

ParticleEditor::~ParticleEditor() = default;

void ParticleEditor::OnOpen()
{
  DropPreview();
}

void ParticleEditor::OnClose()
{
  DropPreview();
}

GameObject* ParticleEditor::GetPreviewObject() const
{
  return m_Preview.Get();
}

void ParticleEditor::Draw()
{
  GameObject* shown = ShownObject();
  // A preview stands for the shown object's emitter only: with none shown
  // (gone, or another room loaded) or one without an Emitter, the old
  // preview would take edits that reach nothing.
  if (!shown || !HasEmitter(*shown))
  {
    DropPreview();
    return;
  }
  bool restart = false;
  if (GetPreviewObject())
    restart = ImGui::Button("Restart Emitter");
  if (restart || GameObjectHandle(shown) != m_Source || ShownPartsChanged(*shown))
    Rebuild(shown);

  GameObject* preview = GetPreviewObject();
  if (!preview)
    return;
  // The panels show the shown object's values, not what the preview's run
  // made of them, so that a field left as it stands gives nothing back.
  const std::vector<Snapshot> running = ShowValuesOf(*shown, *preview);
  // The particle parts as they are before the panels: what the user changes
  // in them this frame, and only that, flows back.  The rest of their state
  // is the preview's own (the emitter's countdown runs, the meshes are set
  // up for drawing).
  const std::vector<Snapshot> before = ParticleParts(*preview);
  if (preview->DisplayToEditor() && GameObjectHandle(shown) == m_Source)
  {
    // The shown parts change only by what is copied back.
    if (CopyBack(before, *preview, *shown))
      KeepShownParts(*shown);
  }
  TakeRunningStateBack(running, before, *preview);
}

std::vector<ParticleEditor::Snapshot> ParticleEditor::ParticleParts(GameObject& preview)
{
  std::vector<Snapshot> parts;
  for (Component* component : preview.GetComponents())
    if (component && GameObject::IsParticleComponentType(component->GetType()))
      parts.push_back({component, component->Clone()});
  return parts;
}

std::vector<ParticleEditor::Snapshot> ParticleEditor::ShowValuesOf(const GameObject& shown,
                                                                   GameObject& preview)
{
  std::vector<Snapshot> running;
  for (Component* part : preview.GetComponents())
  {
    if (!part || !GameObject::IsParticleComponentType(part->GetType()))
      continue;
    const Component* own = shown.GetComponent(part->GetId());
    if (!own)
      continue;
    // Members only: what a run changes is plain data (the countdown), and a
    // property's setter may do more than keep a value (a mesh loads its
    // model), which twice a frame would cost.
    GameObject::ComponentDiff differs = GameObject::MakeComponentDiff(*own, part);
    differs.changedProperties.clear();
    if (differs.changedMembers.empty())
      continue;
    running.push_back({part, part->Clone()});
    GameObject::CopyComponentValues(*own, *part, differs);
  }
  return running;
}

void ParticleEditor::TakeRunningStateBack(const std::vector<Snapshot>& running,
                                          const std::vector<Snapshot>& before, GameObject& preview)
{
  const Util::PointerView<Component> now = preview.GetComponents();
  for (const Snapshot& state : running)
  {
    Component* part = state.component;
    if (std::find(now.begin(), now.end(), part) == now.end())
      continue;
    const auto shownValues =
      std::find_if(before.begin(), before.end(),
                   [part](const Snapshot& snapshot) { return snapshot.component == part; });
    // Where the panels left the object's value, the run goes on from where
    // it was; a value a person set stays, and the run goes on from it.
    GameObject::ComponentDiff untouched = GameObject::MakeComponentDiff(*state.values, part);
    if (shownValues != before.end())
    {
      const GameObject::ComponentDiff set =
        GameObject::MakeComponentDiff(*part, shownValues->values.get());
      const auto drop = [](auto& entries, const auto& setOnes) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&setOnes](const auto* entry) {
                                       return std::find(setOnes.begin(), setOnes.end(), entry) !=
                                              setOnes.end();
                                     }),
                      entries.end());
      };
      drop(untouched.changedMembers, set.changedMembers);
      drop(untouched.changedProperties, set.changedProperties);
    }
    GameObject::CopyComponentValues(*state.values, *part, untouched);
  }
}

void ParticleEditor::Restart(GameObject* shown)
{
  Rebuild(shown);
}

void ParticleEditor::DropPreview()
{
  if (GameObject* preview = GetPreviewObject())
    if (Engine::Space* space = preview->GetSpace())
      space->DestroyObject(preview);
  m_Preview = GameObjectHandle();
  m_Source = GameObjectHandle();
  m_ShownParts.clear();
}

bool ParticleEditor::ShownPartsChanged(const GameObject& shown) const
{
  std::size_t parts = 0;
  for (const Component* own : shown.GetComponents())
  {
    if (!own || !GameObject::IsParticleComponentType(own->GetType()))
      continue;
    if (parts == m_ShownParts.size() || m_ShownParts[parts]->GetId() != own->GetId())
      return true;
    const GameObject::ComponentDiff diff =
      GameObject::MakeComponentDiff(*own, m_ShownParts[parts].get());
    if (!diff.changedMembers.empty() || !diff.changedProperties.empty())
      return true;
    ++parts;
  }
  return parts != m_ShownParts.size();
}

void ParticleEditor::KeepShownParts(const GameObject& shown)
{
  m_ShownParts.clear();
  for (const Component* own : shown.GetComponents())
    if (own && GameObject::IsParticleComponentType(own->GetType()))
      m_ShownParts.push_back(own->Clone());
}

void ParticleEditor::Rebuild(GameObject* shown)
{
  m_Source = GameObjectHandle(shown);
  m_ShownParts.clear();
  if (!shown || !HasEmitter(*shown))
    return;
  KeepShownParts(*shown);
  Engine::Space* level = Engine::Space::Level();
  if (!level)
    return;
  if (GameObject* old = GetPreviewObject())
    level->DestroyObject(old);
  m_Preview = GameObjectHandle();
  // An object made from no archetype has nothing to clone a preview from.
  if (shown->GetArchetype() == 0)
    return;
  GameObject* preview = level->CreateObjectUninitialized(shown->GetArchetype());
  if (!preview)
    return;
  TakeParticleParts(*preview, *shown);
  // Only the particle parts come alive: the emitter starts emitting into the
  // level, the effectors connect; the transform, bodies and scripts stay.
  // The preview stops the parts it started when it goes.
  const std::vector<Component*> components = preview->GetComponents().ToVector();
  for (Component* component : components)
    if (component && GameObject::IsParticleComponentType(component->GetType()))
      preview->StartComponent(*component);
  m_Preview = preview->GetHandle();
}

void ParticleEditor::TakeParticleParts(GameObject& preview, const GameObject& shown)
{
  for (Component* part : preview.GetComponents().ToVector())
  {
    if (!part || !GameObject::IsParticleComponentType(part->GetType()))
      continue;
    if (const Component* own = shown.GetComponent(part->GetId()))
      GameObject::CopyComponentValues(*own, *part);
    else
      preview.RemoveComponent(part);
  }
  for (const Component* own : shown.GetComponents())
    if (own && GameObject::IsParticleComponentType(own->GetType()) &&
        !preview.GetComponent(own->GetId()))
      preview.AddComponentUninitialized(own->Clone());
}

bool ParticleEditor::CopyBack(const std::vector<Snapshot>& before, const GameObject& preview,
                              GameObject& shown)
{
  bool copied = false;
  for (const Snapshot& part : before)
  {
    // A part removed in the panels has nothing to give.
    const Component* component = part.component;
    const Util::PointerView<Component> now = preview.GetComponents();
    if (std::find(now.begin(), now.end(), component) == now.end())
      continue;
    Component* counterpart = shown.GetComponent(component->GetId());
    if (!counterpart)
      continue;
    const GameObject::ComponentDiff diff =
      GameObject::MakeComponentDiff(*component, part.values.get());
    if (diff.changedMembers.empty() && diff.changedProperties.empty())
      continue;
    copied = true;
    const std::unique_ptr<Component> shownBefore = counterpart->Clone();
    GameObject::CopyComponentValues(*component, *counterpart, diff);
    // The shown object's edit, as its own panel makes it: what a person
    // sets on a room object is its own, and the field's edit is recorded
    // (and states only what it changed) once the field is let go.
    FieldEditRecorder& edits = EditorSystem::Get().GetFieldEdits();
    if (ShownType() == ObjectType::Archetype)
      edits.ArchetypeEdited(shown, shown.GetArchetype(), *counterpart, *shownBefore);
    else
    {
      GameObject::NoteStated(*counterpart, diff);
      edits.InstanceEdited(shown, *counterpart, *shownBefore);
    }
  }
  return copied;
}
