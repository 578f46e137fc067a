#include "editor/ParticleEditor.h"

#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/Data.h"

#include <imgui.h>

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
  m_PreviewId = 0;
  m_SourceObject = nullptr;
}

GameObject* ParticleEditor::GetPreviewObject() const
{
  Engine::Space* level = Engine::Space::Level();
  return level && m_PreviewId != 0 ? level->GetGameObject(m_PreviewId) : nullptr;
}

void ParticleEditor::Draw()
{
  GameObject* shown = ShownObject();
  bool restart = false;
  if (GetPreviewObject())
    restart = ImGui::Button("Restart Emitter");
  if (restart || (shown && shown != m_SourceObject))
    Rebuild(shown);

  GameObject* preview = GetPreviewObject();
  if (preview && preview->DisplayToEditor() && shown && shown == m_SourceObject)
    CopyBack(*preview, *shown);
}

void ParticleEditor::Restart(GameObject* shown)
{
  Rebuild(shown);
}

void ParticleEditor::Rebuild(GameObject* shown)
{
  m_SourceObject = shown;
  if (!shown || !HasEmitter(*shown))
    return;
  Engine::Space* level = Engine::Space::Level();
  if (!level)
    return;
  if (GameObject* old = GetPreviewObject())
    level->DestroyObject(old);
  m_PreviewId = 0;
  // An object made from no archetype has nothing to clone a preview from.
  if (shown->GetArchetype() == 0)
    return;
  GameObject* preview = level->CreateObjectUninitialized(shown->GetArchetype());
  if (!preview)
    return;
  // Only the particle parts come alive: the emitter starts emitting into the
  // level, the effectors connect; the transform, bodies and scripts stay.
  for (Component* component : preview->GetComponents())
    if (component && GameObject::IsParticleComponentType(component->GetType()))
    {
      component->SetOwner(preview);
      component->Initialize();
    }
  preview->SetParticlesOnly();
  m_PreviewId = preview->GetId();
}

void ParticleEditor::CopyBack(const GameObject& preview, GameObject& shown) const
{
  for (const Component* component : preview.GetComponents())
  {
    if (!component || !GameObject::IsParticleComponentType(component->GetType()))
      continue;
    if (Component* counterpart = shown.GetComponent(component->GetType()->GetId()))
      GameObject::CopyComponentValues(*component, *counterpart);
  }
}
