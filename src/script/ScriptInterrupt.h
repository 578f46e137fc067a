#pragma once

#include <string>

struct lua_State;

// Ends a script that keeps running after a stop signal, so that an endless
// loop cannot keep the game from shutting down.  The frame that runs when the
// signal comes may finish: a Lua hook on every thread (a slow check every
// few thousand instructions, which every thread inherits from the main
// state) looks at the pending stop, and only once it has waited longer than
// the grace period does the hook raise an error at every call, return and
// instruction of the thread.  The first such script is logged once, as INFO,
// with its file and line; the error itself is not reported as a script
// error.  Once the frame loop has taken the stop, scripts run as before.
namespace ScriptInterrupt
{
// The message of the error that ends an interrupted script.
extern const char* const kMessage;
// How long a stop waits for the running scripts, in seconds.
constexpr double kDefaultGraceSeconds = 1.0;

// Changes the grace period (tests).
void SetGracePeriod(double seconds);
// True for an error message of an interrupted script: it is not a script
// error, and the interruption is already logged.
bool IsStopMessage(const std::string& message);

// Makes `main` the state that stop signals interrupt.
void Attach(lua_State* main);
// Stops interrupting `main` (before it is closed).
void Detach(lua_State* main);

// The coroutine thread that runs now (the innermost one the engine
// resumed), or null while none does.
lua_State* RunningCoroutine();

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
