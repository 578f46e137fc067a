#pragma once

struct lua_State;

// Ends the running script when a stop signal arrives, so that an endless
// loop cannot keep the game from shutting down.  The signal handler arms a
// Lua hook on the main state (and on the coroutine thread being resumed from
// C++, if any) that raises an error at the next call, return or instruction
// while the stop is pending.  Coroutines made and resumed by scripts are
// reached by a slow check every few thousand instructions, a hook every
// thread inherits from the main state.  Once the frame loop has taken the
// stop, the hook goes back to that slow check and scripts run as before.
namespace ScriptInterrupt
{
// The message of the error that ends an interrupted script.
extern const char* const kMessage;

// Makes `main` the state that stop signals interrupt.
void Attach(lua_State* main);
// Stops interrupting `main` (before it is closed).
void Detach(lua_State* main);

// Marks the coroutine thread that runs while it lives, so that a stop
// signal interrupts it too (hooks are per thread).
class RunningThread
{
public:
  explicit RunningThread(lua_State* thread);
  ~RunningThread();
  RunningThread(const RunningThread&) = delete;
  RunningThread& operator=(const RunningThread&) = delete;

private:
  lua_State* m_Previous;
};
}
