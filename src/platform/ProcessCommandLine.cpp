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

bool HasBlank(const std::string& text)
{
  return text.find_first_of(" \t") != std::string::npos;
}
}

std::string QuoteCommandLineArgument(const std::string& argument)
{
  if (!HasBlank(argument))
    return argument;
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) == 0 && equals != std::string::npos &&
      !HasBlank(argument.substr(0, equals)))
    return argument.substr(0, equals + 1) + '"' + argument.substr(equals + 1) + '"';
  return '"' + argument + '"';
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
