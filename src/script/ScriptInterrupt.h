#pragma once

#include <string>

struct lua_State;

// Ends scripts that must not go on.  A Lua hook on every thread (a slow
// check every few thousand instructions, which every thread inherits from
// the main state) looks at three things:
//
// - A stop signal: the frame that runs when it comes may finish; only once
//   the stop has waited longer than the grace period does the hook raise an
//   error at every call, return and instruction of the thread.  The first
//   such script is logged once, as INFO, with its file and line.  Once the
//   frame loop has taken the stop, scripts run as before.
// - A time limit (the closing script): a script still running when it is
//   over is ended the same way, with one WARNING naming the script.
// - The end of all scripts (os.exit): while it lasts no instruction of any
//   script runs, whatever catches the errors (pcall): the calling thread,
//   the main state and the running coroutine fail at their next
//   instruction, a thread resumed later at its first, any other at its next
//   slow check.  The engine's own C functions still run.
//
// None of the errors is reported as a script error.
namespace ScriptInterrupt
{
// The message of the error that ends an interrupted script.
extern const char* const kMessage;
// The message of the error that ends a script over its time limit.
extern const char* const kLimitMessage;
// How long a stop waits for the running scripts, in seconds.
constexpr double kDefaultGraceSeconds = 1.0;

// Changes the grace period (tests).
void SetGracePeriod(double seconds);
// True for an error message of a script ended by a stop signal or a time
// limit: it is not a script error, and the interruption is already logged.
bool IsStopMessage(const std::string& message);

// Makes `main` the state that stop signals interrupt; scripts run.
void Attach(lua_State* main);
// Stops interrupting `main` (before it is closed).
void Detach(lua_State* main);

// Ends every script with an error carrying `message` (a string that lives
// for the whole run) for as long as `lasts` answers true; `current` is the
// thread that asks.
using Condition = bool (*)();
void EndAllScripts(lua_State* current, const char* message, Condition lasts);
// True while the end of all scripts lasts.
bool AllScriptsEnded();
// Lets scripts run again at once (tests).
void AllowScriptsAgain();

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

// While it lives, scripts run for at most `seconds` in all; one still
// running then is ended, and a WARNING names `script` and where it was.
class TimeLimit
{
public:
  TimeLimit(double seconds, std::string script);
  ~TimeLimit();
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;
};
}
