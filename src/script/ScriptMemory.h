#pragma once

#include <string>

struct lua_State;

// The memory of the main script state.  Its allocator is the C library's,
// as Lua's own is, and it notes where an allocation failed: Lua unwinds the
// script's stack on "not enough memory" without calling any message
// handler, so the place is known only at the moment of the failure.
namespace ScriptMemory
{
// A new Lua state on this allocator; null when none could be made.  The
// places of its failed allocations are noted (on the thread that made it)
// until Forget.
lua_State* NewState();
// Stops noting for the state (before it is closed).
void Forget(lua_State* state);

// The message of a memory error ("not enough memory") placed as the
// engine's other script errors are: "<script>:<line>: <message>\n(in
// function '<name>' of <script>)" for the innermost script function that
// ran when the last allocation failed; the message alone when no script
// function ran then.  The noted place is used up.
std::string PlaceMemoryError(const std::string& message);
}
