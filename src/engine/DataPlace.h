#pragma once
#include <string>

class Component;
class GameObject;

namespace Engine
{
// Where the data of an object came from, for the report of a fault in it
// (a component whose object lacks a component it needs, a name in it that
// names nothing): lines to append to the report's message.  They are
// "\nObject: " and the object's name, then the place (Util::PlaceText) of
// the object, or, when a component type is named, of the object's
// component of that type: its block, or the named entry inside it, where
// the reader took them (Component::GetPlace).  A component that no file
// gave has its object's place.
std::string DataPlace(const GameObject& object, const std::string& component = std::string(),
                      const std::string& entry = std::string());
// The same for a component; empty for one that belongs to no object.
std::string DataPlace(const Component& component, const std::string& entry = std::string());
}
