#include "ui/ChildObjects.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/ValueEdit.h"
#include "ui/Panel.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <imgui.h>

#include <cmath>

namespace Graphics
{
namespace
{
Engine::Space* SpaceOf(const Component& container)
{
  GameObject* owner = container.GetOwner();
  return owner ? owner->GetSpace() : nullptr;
}
}

std::vector<unsigned> CreateChildren(Engine::Space& space,
                                     const std::vector<std::string>& archetypes,
                                     const std::string& container)
{
  std::vector<unsigned> ids;
  std::vector<std::string> unknown;
  for (const std::string& name : archetypes)
  {
    const unsigned archetype = Engine::ArchetypeManager::Find(name);
    if (archetype == 0)
    {
      unknown.push_back(name);
      continue;
    }
    if (GameObject* child = space.CreateObjectUninitialized(archetype))
      ids.push_back(child->GetId());
  }
  for (const std::string& name : unknown)
    EH_FATAL(container + ": no archetype named \"" + name + "\"; the child is skipped.");
  return ids;
}

GameObject* FindChild(const Component& container, unsigned id)
{
  Engine::Space* space = SpaceOf(container);
  return space ? space->GetGameObject(id) : nullptr;
}

void DestroyChildren(const Component& container, std::vector<unsigned>& ids)
{
  if (Engine::Space* space = SpaceOf(container))
    for (unsigned id : ids)
      if (GameObject* child = space->GetGameObject(id))
        space->DestroyObject(child);
  ids.clear();
}

void FitChildToContainer(PivotTransform& child, PivotTransform& container)
{
  const Math::Vector2D size = container.GetSize();
  child.SetOffset(container.GetPosition());
  child.SetReferenceWidth(static_cast<int>(std::trunc(size.x)));
  child.SetReferenceHeight(static_cast<int>(std::trunc(size.y)));
}

void SetChildDisabled(GameObject& child, bool disabled)
{
  if (Sprite* sprite = child.GetComponent<Sprite>())
    sprite->SetVisible(!disabled);
  if (Text* text = child.GetComponent<Text>())
    text->SetVisible(!disabled);
  if (Panel* panel = child.GetComponent<Panel>())
    panel->SetDisabled(disabled);
}

bool EditChildArchetypes(std::vector<std::string>& archetypes)
{
  bool changed = Meta::ValueEdit<std::vector<std::string>>::Edit("Object", archetypes);
  if (ImGui::Button("Add Object"))
  {
    archetypes.emplace_back();
    changed = true;
  }
  return changed;
}
}
