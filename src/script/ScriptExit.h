#pragma once

#include <string>

struct lua_State;

// "os.exit" as scripts see it: instead of ending the process on the spot
// (which would skip the shutdown, and with it the play-test statistics, the
// editor's layout and changed settings), it ends the game through its
// shutdown, which nothing may hold up, with the status it was given for the
// program's exit; called before the frame loop, no game state is entered.
// Wherever the call is made (start-up, a frame, the closing script), no
// further line of any script runs until the frame loop has taken the end:
// the calling script is ended by an error that is no script error and is
// not reported, and every later instruction of any script fails the same
// way, also under pcall (ScriptInterrupt).  The shutdown's scripts (the
// state's end, the closing script) then run as after Quit.
namespace ScriptExit
{
// The message of the error that ends the calling script.
extern const char* const kMessage;

// Puts the game's "exit" into the state's "os" table, in place of the
// standard one (the name stays), and an "xpcall" that calls no message
// handler of a script once scripts have ended.
void Install(lua_State* L);

// True for an error message of a script ended by os.exit.
bool IsExitMessage(const std::string& message);
}
