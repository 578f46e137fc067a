#include "script/ScriptMemory.h"

#include "script/ScriptInterrupt.h"

#include <lua.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ScriptMemory
{
namespace
{
// What the allocator knows of its state and the place it noted.  The place
// is written inside the allocator, where nothing may allocate, so it is
// kept in fixed buffers.
struct Noting
{
  std::atomic<lua_State*> state{nullptr};
  std::thread::id thread;
  bool noted = false;
  char script[LUA_IDSIZE] = {};
  int line = 0;
  char function[128] = {};
  int definedAt = 0;
};

Noting& TheNoting()
{
  static Noting noting;
  return noting;
}

// The innermost script (not C) function of the thread, when it has one.
// Reading the stack's debug information allocates nothing and pushes
// nothing, so it is safe in the middle of an allocation.
bool NoteScriptFrame(lua_State* thread, Noting& noting)
{
  lua_Debug frame;
  for (int level = 0; lua_getstack(thread, level, &frame); ++level)
  {
    if (!lua_getinfo(thread, "Snl", &frame) || std::strcmp(frame.what, "C") == 0)
      continue;
    std::snprintf(noting.script, sizeof noting.script, "%s", frame.short_src);
    std::snprintf(noting.function, sizeof noting.function, "%s", frame.name ? frame.name : "");
    noting.line = frame.currentline;
    noting.definedAt = frame.linedefined;
    noting.noted = true;
    return true;
  }
  return false;
}

void NoteFailure()
{
  Noting& noting = TheNoting();
  lua_State* state = noting.state.load();
  // Only the thread that runs the main state may read its stacks; a value
  // moved in from another thread fails without a place.
  if (!state || std::this_thread::get_id() != noting.thread)
    return;
  noting.noted = false;
  if (lua_State* coroutine = ScriptInterrupt::RunningCoroutine())
    if (NoteScriptFrame(coroutine, noting))
      return;
  NoteScriptFrame(state, noting);
}

void* Allocate(void*, void* block, std::size_t, std::size_t size)
{
  if (size == 0)
  {
    std::free(block);
    return nullptr;
  }
  void* resized = std::realloc(block, size);
  if (!resized)
    NoteFailure();
  return resized;
}
}

lua_State* NewState()
{
  lua_State* state = lua_newstate(&Allocate, nullptr);
  if (state)
  {
    Noting& noting = TheNoting();
    noting.thread = std::this_thread::get_id();
    noting.noted = false;
    noting.state.store(state);
  }
  return state;
}

void Forget(lua_State* state)
{
  lua_State* expected = state;
  TheNoting().state.compare_exchange_strong(expected, nullptr);
}

std::string PlaceMemoryError(const std::string& message)
{
  Noting& noting = TheNoting();
  if (!noting.noted)
    return message;
  noting.noted = false;
  const std::string script = noting.script;
  const std::string function =
    noting.function[0] != '\0' ? "function '" + std::string(noting.function) + "'"
                               : "the function defined at line " + std::to_string(noting.definedAt);
  std::string placed = noting.line > 0 ? script + ":" + std::to_string(noting.line) + ": " : "";
  return placed + message + "\n(in " + function + " of " + script + ")";
}
}
