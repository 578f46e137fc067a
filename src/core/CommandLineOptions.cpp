#include "core/CommandLineOptions.h"

#include <cctype>
#include <cstring>
#include <iostream>

namespace
{
CommandLineOptionTable*& CurrentTable()
{
  static CommandLineOptionTable* table = nullptr;
  return table;
}

bool EndsWord(char c)
{
  return c == ' ' || c == '=' || c == '\0';
}

// The value that follows an option name: after "=" directly, either a quoted
// text (up to the next single quote or the end; a doubled quote inside it
// is one quote of the value) or a text up to the next blank.
std::string ValueAt(const char* text, std::size_t start)
{
  const char* value = text + start;
  if (*value == '"')
  {
    std::string quoted;
    for (const char* c = value + 1; *c != '\0'; ++c)
    {
      if (*c == '"')
      {
        if (c[1] != '"')
          break;
        ++c;
      }
      quoted += *c;
    }
    return quoted;
  }
  const char* blank = std::strchr(value, ' ');
  return blank ? std::string(value, blank) : std::string(value);
}
}

CommandLineOptionTable::CommandLineOptionTable()
{
  CurrentTable() = this;
}

CommandLineOptionTable::~CommandLineOptionTable()
{
  if (CurrentTable() == this)
    CurrentTable() = nullptr;
}

CommandLineOptionTable* CommandLineOptionTable::Current()
{
  return CurrentTable();
}

bool CommandLineOptionTable::Register(const std::string& name, CommandLineHandler handler)
{
  return m_Options.emplace(LowerCaseOptionName(name), std::move(handler)).second;
}

const CommandLineHandler* CommandLineOptionTable::Find(const std::string& name) const
{
  const auto found = m_Options.find(LowerCaseOptionName(name));
  return found == m_Options.end() ? nullptr : &found->second;
}

std::string LowerCaseOptionName(const std::string& name)
{
  std::string lower(name);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool RegisterCommandLineOption(const std::string& name, CommandLineHandler handler)
{
  CommandLineOptionTable* table = CommandLineOptionTable::Current();
  return table && table->Register(name, std::move(handler));
}

void ParseCommandLine(const char* commandLine)
{
  const CommandLineOptionTable* table = CommandLineOptionTable::Current();
  if (!table || !commandLine)
    return;

  // One pass over the text: every blank, "=" or the end closes a word.  The
  // characters of a value are scanned as words too, so a value that is
  // itself an option ("--gendoc=--fps=30") reaches both handlers.
  const std::size_t length = std::strlen(commandLine);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= length; ++i)
  {
    if (!EndsWord(commandLine[i]))
      continue;
    if (i - start > 2 && commandLine[start] == '-' && commandLine[start + 1] == '-')
    {
      const std::string name =
        LowerCaseOptionName(std::string(commandLine + start + 2, commandLine + i));
      if (const CommandLineHandler* handler = table->Find(name))
      {
        const std::size_t valueStart = commandLine[i] == '=' ? i + 1 : i;
        // Every value reaches its option whole, a one-character one too.
        const std::string value = ValueAt(commandLine, valueStart);
        (*handler)(value.empty() ? nullptr : value.c_str());
      }
      else
      {
        std::cout << "Unknown command line arg: \"" << name << "\"" << std::endl;
      }
    }
    start = i + 1;
  }
}

void ParseCommandLine(const std::string& commandLine)
{
  ParseCommandLine(commandLine.c_str());
}
