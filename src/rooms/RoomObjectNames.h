#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The archetype names that a room file's object list gives its objects,
// found in the file's text without reading it (no archetype is looked up,
// nothing is made): where a name stands, whether the text names an
// archetype, and the text with an archetype's name changed and nothing
// else.  Comments and quoted strings are passed over as the reader passes
// them.
namespace RoomObjectNames
{
// Where one name stands in the text.
struct Place
{
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The names of the objects of the room's "Objects" list, in order.
std::vector<Place> Find(const std::string& text);
// How many objects of the list the text gives the archetype.
std::size_t Count(const std::string& text, const std::string& archetype);
// The text with every object of the archetype `from` named `to` instead.
std::string Rename(const std::string& text, const std::string& from, const std::string& to);
}
