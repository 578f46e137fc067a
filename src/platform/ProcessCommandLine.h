#pragma once
#include <string>

namespace Platform
{
// The process's whole command line as one text, the way the option parser
// reads it: the program path, then every argument, separated by blanks.
//
// The shell has already removed the quotes a user typed, so the text is
// rebuilt with quotes where the parser needs them: an argument "--name=value"
// whose value contains a blank or a double quote becomes --name="value", any
// other argument with one is quoted as a whole; a double quote inside the
// quotes is written twice, which the parser reads as one.
void SetCommandLine(int argc, const char* const* argv);
const std::string& GetCommandLine();

// The quoting of one argument as described above.
std::string QuoteCommandLineArgument(const std::string& argument);
}
