#pragma once
#include <functional>
#include <map>
#include <string>

// Command-line options: words of the command line that begin with "--".
// Any part of the program registers an option by name before the command
// line is parsed; names match in any letter case, and a value reaches the
// handler only in the form --name=value.

// The handler of an option: gets the value text, whatever its length, or
// null when no value (or an empty one) followed the name.  The text is valid
// only during the call.
using CommandLineHandler = std::function<void(const char* value)>;

// The option table: lower-case option name to handler.  The entry point owns
// one for the whole run; while it exists it is the table that registration
// and parsing use.  Only one table may exist at a time.
class CommandLineOptionTable
{
public:
  CommandLineOptionTable();
  ~CommandLineOptionTable();
  CommandLineOptionTable(const CommandLineOptionTable&) = delete;
  CommandLineOptionTable& operator=(const CommandLineOptionTable&) = delete;

  // The table in use, or null when none exists.
  static CommandLineOptionTable* Current();

  bool Register(const std::string& name, CommandLineHandler handler);
  // The handler registered under a name (any case), or null.
  const CommandLineHandler* Find(const std::string& name) const;
  std::size_t Size() const { return m_Options.size(); }

private:
  std::map<std::string, CommandLineHandler> m_Options;
};

// Registers a handler with the current table under the lower-cased name.
// Returns false, keeping the first handler, when the name is already taken
// (and when no table exists).
bool RegisterCommandLineOption(const std::string& name, CommandLineHandler handler);

// Scans the whole command line (program path included) once and calls the
// handler of every registered option it meets; an unregistered "--name"
// prints  Unknown command line arg: "name"  on standard output.  A quoted
// value runs to the next quote that is not doubled: "" inside it stands for
// one quote (the process's command line is written so, see
// Platform::QuoteCommandLineArgument).
void ParseCommandLine(const char* commandLine);
void ParseCommandLine(const std::string& commandLine);

// Lower-cases a name character by character.
std::string LowerCaseOptionName(const std::string& name);
