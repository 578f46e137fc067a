#pragma once

namespace Platform
{
// True when a debugger (tracer) is attached to this process.
bool DebuggerAttached();

// Traps into the attached debugger; does nothing when none is attached.
void BreakIntoDebugger();
}
