/*
 * Creates, finds, places, hides and destroys the child objects of a container widget.
 * ContainerNesting and CreateChildren share one static path of archetype names: a guard adds its
 * container's name for as long as it lives, and CreateChildren refuses a name that is already
 * there. Children are kept as ids and looked up again in the space of the container's object at
 * each use.
 */
#include "ui/ChildObjects.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/ValueEdit.h"
#include "ui/Panel.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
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

// The archetype names of the containers whose Initialize is running, outermost
// first (an empty name for an object made from no archetype).
std::vector<std::string>& NestingPath()
{
  // One path serves all containers, which is how a nested one sees the names of those around it.
  static std::vector<std::string> path;
  return path;
}

std::string ArchetypeNameOf(const Component& container)
{
  const GameObject* owner = container.GetOwner();
  // Archetype id 0 stands for none and gives the empty name.
  return owner && owner->GetArchetype() != 0
           ? Engine::ArchetypeManager::GetName(owner->GetArchetype())
           : std::string();
}

// "A -> B -> A": the path from the first container of that archetype on.
std::string LoopText(const std::vector<std::string>& path, const std::string& name)
{
  std::string text;
  bool inLoop = false;
  for (const std::string& step : path)
  {
    // Steps before the first match are left out: the path Menu, A, B with the name A gives "A" ->
    // "B" -> "A".
    inLoop = inLoop || step == name;
    if (inLoop)
      text += "\"" + step + "\" -> ";
  }
  return text + "\"" + name + "\"";
}
}

ContainerNesting::ContainerNesting(const Component& container)
{
  // A name is pushed even when it is empty, so the destructor has exactly one entry to remove.
  NestingPath().push_back(ArchetypeNameOf(container));
}

ContainerNesting::~ContainerNesting()
{
  // Removes the last entry, whichever it is; guards must therefore end in the reverse order of
  // their creation, as local variables do.
  NestingPath().pop_back();
}

std::vector<unsigned> CreateChildren(Engine::Space& space,
                                     const std::vector<std::string>& archetypes,
                                     const Component& container, const std::string& entry)
{
  std::vector<unsigned> ids;
  std::vector<std::string> unknown;
  const std::vector<std::string>& path = NestingPath();
  for (const std::string& name : archetypes)
  {
    const unsigned archetype = Engine::ArchetypeManager::Find(name);
    if (archetype == 0)
    {
      unknown.push_back(name);
      continue;
    }
    // Only the containers being initialised count here, so a name listed twice in one list builds
    // two children.
    if (std::find(path.begin(), path.end(), name) != path.end())
    {
      EH_ERROR(container.GetTypeName() + ": the objects list forms a loop (" +
               LoopText(path, name) + "); that child is not built." +
               Engine::DataPlace(container, entry));
      continue;
    }
    // A child that could not be made adds no id, so positions in the result need not match
    // positions in the list.
    if (GameObject* child = space.CreateObjectUninitialized(archetype))
      ids.push_back(child->GetId());
  }
  for (const std::string& name : unknown)
    EH_ERROR(container.GetTypeName() + ": no archetype named \"" + name +
             "\"; the child is skipped." + Engine::DataPlace(container, entry));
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
  // The ids are forgotten even when there was no space to destroy the objects in.
  ids.clear();
}

void ReportChildWithoutTransform(const Component& container, const GameObject& child)
{
  const GameObject* owner = container.GetOwner();
  std::string kind = container.GetTypeName();
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EH_ERROR("Object in a " + kind + " does not have a PivotTransform; it is not placed.\n" +
           container.GetTypeName() + ": " + (owner ? owner->GetName() : std::string()) +
           Engine::DataPlace(child, std::string()));
}

void FitChildToContainer(PivotTransform& child, PivotTransform& container)
{
  const Math::Vector2D size = container.GetSize();
  child.SetOffset(container.GetPosition());
  // A container of 200.7 by 99.9 gives a reference area of 200 by 99.
  child.SetReferenceWidth(static_cast<int>(std::trunc(size.x)));
  child.SetReferenceHeight(static_cast<int>(std::trunc(size.y)));
}

void SetChildDisabled(GameObject& child, bool disabled)
{
  // The three checks are independent, so a child with several of these components has each one
  // switched.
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
    // The new entry starts as an empty name, to be filled in through the list above.
    archetypes.emplace_back();
    changed = true;
  }
  return changed;
}
}
