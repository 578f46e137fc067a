#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Words for messages a person reads: lists and counts of things.
namespace Util
{
// The items as a person reads them: "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& items);
// The count with the thing's word, which takes an "s" for any count but
// one: "1 object", "3 objects".
std::string Counted(std::size_t count, const std::string& thing);
}
