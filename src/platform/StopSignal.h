#pragma once

// The stop signals: SIGTERM and SIGINT end the game through its normal
// shutdown instead of killing it.
//
// Once installed, either signal marks a stop as pending and calls the
// interrupter, which the scripting layer sets to end a script that is
// running at that moment (a script stuck in an endless loop would never let
// the frame loop see the mark).  The frame loop takes the pending stop,
// asks the game to quit and acknowledges it, which lets scripts run again
// for the shutdown.  A signal during the shutdown interrupts scripts again.
namespace Platform::StopSignal
{
// Called inside the signal handler: it must be async-signal-safe (no
// allocation, no lock).
using Interrupter = void (*)();

// Installs the handler for SIGTERM and SIGINT; false when it could not be.
bool Install();
// Puts back the dispositions that were in place before Install().
void Uninstall();

// Sets the function the handler calls after marking the stop; null for none.
void SetInterrupter(Interrupter interrupter);

// True from a stop signal until Acknowledge().
bool Pending();
// Clears the pending stop.
void Acknowledge();

// What the handler does, for callers that ask for a stop themselves.
void Request();
}
