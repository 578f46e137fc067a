#include "ui/ChildObjects.h"

#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"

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
                                     std::vector<std::string>& unknown)
{
  std::vector<unsigned> ids;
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
}
