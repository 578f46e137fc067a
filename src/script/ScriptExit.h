#pragma once

#include <string>

struct lua_State;

// "os.exit" as scripts see it: instead of ending the process on the spot
// (which would skip the shutdown, and with it the play-test statistics, the
// editor's layout and changed settings), it asks the game to quit, as
// choosing Quit does, and keeps the status it was given for the program's
// exit.  Nothing after the call runs in the calling script: it is ended by
// an error that is no script error and is not reported.
namespace ScriptExit
{
// The message of the error that ends the calling script.
extern const char* const kMessage;

// Puts the game's "exit" into the state's "os" table, in place of the
// standard one (the name stays).
void Install(lua_State* L);

// True for an error message of a script ended by os.exit.
bool IsExitMessage(const std::string& message);
}
