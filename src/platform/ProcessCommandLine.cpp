#include "platform/ProcessCommandLine.h"

namespace Platform
{
namespace
{
std::string& StoredCommandLine()
{
  static std::string commandLine;
  return commandLine;
}

// A blank ends a word of the command line and a double quote starts or ends
// a quoted value: an argument holding either is quoted.
bool NeedsQuotes(const std::string& text)
{
  return text.find_first_of(" \t\"") != std::string::npos;
}

// The text between quotes, each double quote in it written twice.
std::string Quoted(const std::string& text)
{
  std::string quoted = "\"";
  for (const char c : text)
  {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + '"';
}
}

std::string QuoteCommandLineArgument(const std::string& argument)
{
  if (!NeedsQuotes(argument))
    return argument;
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) == 0 && equals != std::string::npos &&
      !NeedsQuotes(argument.substr(0, equals)))
    return argument.substr(0, equals + 1) + Quoted(argument.substr(equals + 1));
  return Quoted(argument);
}

void SetCommandLine(int argc, const char* const* argv)
{
  std::string& commandLine = StoredCommandLine();
  commandLine.clear();
  for (int i = 0; i < argc; ++i)
  {
    if (i > 0)
      commandLine += ' ';
    commandLine += QuoteCommandLineArgument(argv[i] ? argv[i] : "");
  }
}

const std::string& GetCommandLine()
{
  return StoredCommandLine();
}
}
