#pragma once

// The stop signals: SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game through
// its normal shutdown instead of killing it, so that what the shutdown writes
// (the play-test statistics, the editor's layout, the settings) is kept.
//
// Once installed, any of them marks a stop as pending (with the time it
// came) and calls the interrupter, which the scripting layer sets.  The frame
// that is running finishes: the frame loop then takes the pending stop, asks
// the game to quit and acknowledges it.  Only a script still running a grace
// period after the signal (stuck in an endless loop, which would never let
// the frame loop see the mark) is ended by the scripting layer.  A signal
// during the shutdown marks a new stop.
//
// A stop the frame loop cannot take ends the process at once: a second stop
// signal while a first one waits to be taken, or a first one still waiting
// kSecondsToTake seconds after it came, or after the start last went a step
// further (StartGoesOn): the game is held where no frame ends, such as a
// driver waiting for threads that never started.  The log and standard
// error then get one line naming the reason, the crash handler's final
// write runs, and the process exits with a failure status, without its
// shutdown (EndProcessAtOnce).  The wait is timed by a ProcessDeadline armed
// in the handler itself, so it needs no thread.
namespace Platform::StopSignal
{
// How long a stop signal may wait for the frame loop, or for the next step
// of the start: the start takes a signal at its first frame, and each step
// of what is left of it after a stop (no shader stage is compiled then) is
// done well within that time, also on a slow machine.
constexpr unsigned kSecondsToTake = 10;

// Called inside the signal handler: it must be async-signal-safe (no
// allocation, no lock).
using Interrupter = void (*)();

// Installs the handler for the four stop signals; false when it could not be.
// A SIGHUP that the process was started ignoring ("nohup") stays ignored.
// SIGPIPE is caught too and does nothing: a standard output whose reader
// has gone costs the game nothing, its writes fail quietly.
bool Install();
// Puts back the dispositions that were in place before Install().
void Uninstall();

// Sets the function the handler calls after marking the stop; null for none.
void SetInterrupter(Interrupter interrupter);

// True from a stop signal until Acknowledge().
bool Pending();
// How long the pending stop has waited, in seconds; 0 when none is pending.
double SecondsPending();
// How many stops have been asked for since the start: tells one stop from
// the next.
unsigned StopCount();
// Clears the pending stop: it is taken, and a stop signal that waited for
// that no longer ends the process.
void Acknowledge();

// The start goes on towards the frame that takes a stop (a step of it has
// begun): a stop signal waiting meanwhile gets its whole time again, so
// that only a game held somewhere is ended, not a slow start.
void StartGoesOn();

// What the handler does, for callers that ask for a stop themselves (a
// display that went away): a stop that no alarm times and that never
// counts as a first signal.
void Request();
}
