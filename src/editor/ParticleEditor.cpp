#include "editor/ParticleEditor.h"

#include "editor/EditorSystem.h"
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
  if (restart || GameObjectHandle(shown) != m_Source)
    Rebuild(shown);

  GameObject* preview = GetPreviewObject();
  if (!preview)
    return;
  // The particle parts as they are before the panels: what the user changes
  // in them this frame, and only that, flows back.  The rest of their state
  // is the preview's own (the emitter's countdown runs, the meshes are set
  // up for drawing).
  const std::vector<Snapshot> before = ParticleParts(*preview);
  if (preview->DisplayToEditor() && shown && GameObjectHandle(shown) == m_Source)
    CopyBack(before, *preview, *shown);
}

std::vector<ParticleEditor::Snapshot> ParticleEditor::ParticleParts(const GameObject& preview)
{
  std::vector<Snapshot> parts;
  for (const Component* component : preview.GetComponents())
    if (component && GameObject::IsParticleComponentType(component->GetType()))
      parts.push_back({component, component->Clone()});
  return parts;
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
}

void ParticleEditor::Rebuild(GameObject* shown)
{
  m_Source = GameObjectHandle(shown);
  if (!shown || !HasEmitter(*shown))
    return;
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

void ParticleEditor::CopyBack(const std::vector<Snapshot>& before, const GameObject& preview,
                              GameObject& shown)
{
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
    GameObject::CopyComponentValues(*component, *counterpart,
                                    GameObject::MakeComponentDiff(*component, part.values.get()));
    // The entries a person set in the preview's panels are the shown
    // object's own (a preview of an archetype states none).
    for (const std::string& entry : component->GetStatedEntries())
      counterpart->NoteStated(entry);
  }
}
