#include "core/FileFault.h"

#include "core/CaughtReports.h"

#include <cctype>

namespace Util
{
namespace
{
// The text with its first letter in the case asked, for a sentence's start
// or its middle (ASCII letters only: the faults and reasons are the
// program's and the system's English words).
std::string WithFirst(std::string text, bool capital)
{
  if (!text.empty())
  {
    const auto first = static_cast<unsigned char>(text.front());
    text.front() = static_cast<char>(capital ? std::toupper(first) : std::tolower(first));
  }
  return text;
}
}

std::string FileFault::Logged() const
{
  return fault + ": " + why + "; " + after + ".";
}

std::string FileFault::Said() const
{
  return WithFirst(why, true) + ": " + WithFirst(fault, false) + "; " + after + ".";
}

std::string FileFault::Text() const
{
  std::string logged = Logged();
  CaughtReports::Said(logged, Said());
  return logged;
}
}
