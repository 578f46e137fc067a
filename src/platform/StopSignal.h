#pragma once

// The stop signals: SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game through
// its normal shutdown instead of killing it, so that what the shutdown writes
// (the play-test statistics, the editor's layout, the settings) is kept.
//
// Once installed, any of them marks a stop as pending (with the time it
// came) and calls the interrupter, which the scripting layer sets.  The frame
// that is running finishes, however long it takes (a save on a slow disk, a
// large room read): the frame loop then takes the pending stop, asks the
// game to quit and acknowledges it.  Only a script still running a grace
// period after the signal (stuck in an endless loop, which would never let
// the frame loop see the mark) is ended by the scripting layer.
//
// Stop signals that programs send within kSecondsTogether of the first one
// of a stop are that same stop: `timeout` signals the game and then its
// process group, a desktop session's end sends SIGTERM and SIGHUP, a closing
// terminal may send SIGHUP twice.  They end nothing at once, also when the
// frame loop took the stop in between.  Once the stop is taken, and in the
// shutdown however it began (ShutdownBegins), a program's signal changes
// nothing: the shutdown and its scripts run whole.
//
// A person's key press in the terminal (Ctrl+C, Ctrl+\: the kernel's own
// SIGINT or SIGQUIT, not one that kill sent) is never together with
// anything.  The first press of a stop writes one line to standard error
// and the log, saying that the game is stopping and that a second press
// ends it at once without saving; the second press, however soon, ends the
// process at once wherever the game is held: in its start, in a frame, in
// its shutdown.  While the game's window can ask (SetPressMayAsk), a first
// press is no stop signal yet: nothing is cut short or closed for it, and
// the frame loop takes it (TakeAskingPress) as a quit that first asks in
// the window whether to save what is unsaved; its line says so.  Answered
// with "go on" (GoOnAfterPress), the press is forgotten.  A program's
// signal meanwhile stops the game as ever.
//
// A stop the game cannot take ends the process at once, too: a signal that
// comes later while the stop of an earlier one still waits to be taken (a
// person insists with kill), or a first signal during the start that went
// no further for kSecondsWithoutProgress (StartGoesOn marks each step of
// it): the start is held where no frame ends, such as a driver waiting for
// threads that never started.  Once the start is over (StartEnds) a first
// signal waits as long as the game needs.  The log and standard error then
// get one line naming the reason, the crash handler's final write runs, and
// the process exits with a failure status, without its shutdown
// (EndProcessAtOnce).  The wait is timed by a ProcessDeadline armed in the
// handler itself, so it needs no thread.  The handler's state is one word
// that it changes atomically, so that it stays async-signal-safe.
namespace Platform::StopSignal
{
// How long after the first signal of a stop further signals of programs are
// the same stop.
constexpr unsigned kSecondsTogether = 2;
// How long a start that a stop signal waits for may go without a step
// further before it counts as held: far longer than any step of what is
// left of the start after a stop (no shader stage is compiled then), also
// on a machine loaded several times over.
constexpr unsigned kSecondsWithoutProgress = 60;

// Called inside the signal handler: it must be async-signal-safe (no
// allocation, no lock).
using Interrupter = void (*)();

// Installs the handler for the four stop signals; false when it could not be.
// A SIGHUP that the process was started ignoring ("nohup") stays ignored.
// SIGPIPE is caught too and does nothing: a standard output whose reader
// has gone costs the game nothing, its writes fail quietly.  The start goes
// on from here until StartEnds().
bool Install();
// Puts back the dispositions that were in place before Install() and
// forgets the signals that came.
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
// How many stop signals have come since the program began, each one
// counted whatever it did (also one that changed nothing, in the shutdown):
// what waits for a person (a box) tells by it that one came meanwhile.
unsigned SignalsReceived();
// Clears the pending stop: it is taken (the game ends), and neither a
// program's later signal nor the start's time limit ends the process for
// it; a person's second key press still does.
void Acknowledge();

// The start goes a step further towards the frame that takes a stop: a
// stop signal waiting meanwhile gets its whole time again, so that only a
// start held somewhere is ended, not a slow one.  Cheap while no stop
// waits; does nothing once the start is over.
void StartGoesOn();
// The start is over (its first frame has ended, or the frame loop ended
// without one): from here on a first stop signal has no time limit.
void StartEnds();
// The frames are over and the game ends: a stop that still waits is taken,
// and from here on a program's stop signal changes nothing (the shutdown and
// its scripts run whole); only a person's second key press ends the game.
void ShutdownBegins();
// Whether the game's window can ask before the game ends (a display, and
// the editor's quit question): set by the frame loop as each game state
// begins.  A first key press during the start or the shutdown stops the
// game as ever.
void SetPressMayAsk(bool mayAsk);
// True once for a first key press that the window is to ask about: the
// frame loop then asks for the game's end, which asks about unsaved edits.
bool TakeAskingPress();
// The person chose to go on when the window asked about a key press: the
// press is over, and the next one is a first press again.  Nothing once a
// program's signal stopped the game or its shutdown began.
void GoOnAfterPress();
// Changes kSecondsWithoutProgress (tests).
void SetSecondsWithoutProgress(unsigned seconds);

// What the handler does, for callers that ask for a stop themselves (a
// display that went away): a stop that no deadline times and that never
// counts as a stop signal.
void Request();
}
