#pragma once
#include <cstddef>
#include <string>

class Component;
class GameObject;

namespace Engine
{
// Where the data of an object came from, for the report of a fault in it
// (a component whose object lacks a component it needs, a name in it that
// names nothing): lines to append to the report's message.  They are
// "\nObject: " and the object's name, then, for an object made from an
// archetype, "\nFile: " and the archetype's file, then, when that file
// holds the component's block, "\nLine: " and the line of the block, or of
// the named entry inside it.  The file is read only here, when a report is
// made, so that reading an archetype costs nothing for its reports.
std::string DataPlace(const GameObject& object, const std::string& component,
                      const std::string& entry = std::string());
// The same for a component, by its type name; empty for a component that
// belongs to no object.
std::string DataPlace(const Component& component, const std::string& entry = std::string());

// The line of the component's block in an archetype file, or of the entry's
// line inside that block when an entry is named; 0 when the file cannot be
// read or does not hold it.
std::size_t FindEntryLine(const std::string& path, const std::string& component,
                          const std::string& entry = std::string());
}
