/*
 * Builds the object and place lines for a fault report; both DataPlace overloads leave the choice
 * between object, component block and entry to PlaceIn.
 */
#include "engine/DataPlace.h"

#include "core/FilePlace.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace Engine
{
namespace
{
// The place of the object's component, of the entry in it when one is named.
Util::FilePlace PlaceIn(const GameObject& object, const Component* component,
                        const std::string& entry)
{
  // Without a component, or with one whose place is unknown, the object's place is used and the
  // entry name is ignored.
  if (!component || !component->GetPlace().IsKnown())
    return object.GetPlace().Block();
  const Util::BlockPlace& place = component->GetPlace();
  return entry.empty() ? place.Block() : place.Entry(entry);
}
}

std::string DataPlace(const GameObject& object, const std::string& component,
                      const std::string& entry)
{
  // A component name that the object does not have is treated like no name if the lookup gives
  // null.
  const Component* named = component.empty() ? nullptr : object.FindComponentByName(component);
  return "\nObject: " + object.GetName() + Util::PlaceText(PlaceIn(object, named, entry));
}

std::string DataPlace(const Component& component, const std::string& entry)
{
  const GameObject* owner = component.GetOwner();
  if (!owner)
    return std::string();
  return "\nObject: " + owner->GetName() + Util::PlaceText(PlaceIn(*owner, &component, entry));
}
}
