#pragma once
#include <string>
#include <vector>

class Component;
class GameObject;
class PivotTransform;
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

// Marks the Initialize of a container as running for its lifetime.  The
// containers being initialised form a path (a form whose child panel holds a
// panel, ...): a container's list that names an archetype already on the path
// would build it again without end.
class ContainerNesting
{
public:
  explicit ContainerNesting(const Component& container);
  ~ContainerNesting();
  ContainerNesting(const ContainerNesting&) = delete;
  ContainerNesting& operator=(const ContainerNesting&) = delete;
};

// Creates an uninitialised object in the space from each archetype name, in
// order, and returns their ids.  A name that names no archetype creates
// nothing (id 0 names no archetype); once all are created, each such name is
// reported (an ERROR) as "<container type>: no archetype named ...", with the
// container's object and the place of its list `entry` in its archetype's
// file, and the child skipped.  A name of an archetype on the path of
// containers being initialised (see ContainerNesting) is reported as a loop
// and skipped; the rest is built.
std::vector<unsigned> CreateChildren(Engine::Space& space,
                                     const std::vector<std::string>& archetypes,
                                     const Component& container, const std::string& entry);
// Reports (an ERROR) a child of the container that has no PivotTransform and
// so cannot be placed, naming the container's object, the child and the
// child's archetype file.
void ReportChildWithoutTransform(const Component& container, const GameObject& child);
// The object of the id in the space of the container's object; null when the
// container has no object or space, or the object no longer exists.
GameObject* FindChild(const Component& container, unsigned id);
// Queues every child that still exists for destruction in the container's
// space, then forgets all of them.
void DestroyChildren(const Component& container, std::vector<unsigned>& ids);

// Makes the container's rectangle the child's reference area: the child's
// offset is the container's position, its reference size the container's
// size truncated to whole pixels.
void FitChildToContainer(PivotTransform& child, PivotTransform& container);
// Hides (or shows) the child's picture and text and disables (or enables) a
// child panel, for a container that is disabled (or enabled).
void SetChildDisabled(GameObject& child, bool disabled);

// The editor's list of child archetype names, each with its "Remove"
// button, and the "Add Object" button; true when the list changed.
bool EditChildArchetypes(std::vector<std::string>& archetypes);
}
