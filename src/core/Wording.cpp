/*
 * Builds the list and count phrases of messages as new strings, keeping no state.
 */
#include "core/Wording.h"

namespace Util
{
std::string Listed(const std::vector<std::string>& items)
{
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
  {
    if (i != 0)
      text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string Counted(std::size_t count, const std::string& thing)
{
  // Zero takes the "s" too: "0 objects".
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}
}
