#pragma once
#include <string>
#include <vector>

class Component;
class GameObject;
namespace Engine
{
class Space;
}

namespace Graphics
{
// The child objects that a container widget (a form or a panel) creates from
// archetype names in its own space.  The container refers to them by object
// id and looks each one up whenever it needs it, so a child destroyed by
// other means is simply not found.

// Creates an uninitialised object in the space from each archetype name, in
// order, and returns their ids.  A name that names no archetype creates
// nothing (id 0 names no archetype) and is added to `unknown`, for the
// container to report.
std::vector<unsigned> CreateChildren(Engine::Space& space,
                                     const std::vector<std::string>& archetypes,
                                     std::vector<std::string>& unknown);
// The object of the id in the space of the container's object; null when the
// container has no object or space, or the object no longer exists.
GameObject* FindChild(const Component& container, unsigned id);
// Queues every child that still exists for destruction in the container's
// space, then forgets all of them.
void DestroyChildren(const Component& container, std::vector<unsigned>& ids);
}
