#pragma once

namespace Core
{
// What a part of the program writes of its own when the process ends at
// once, without its exit handlers: a crash, a report answered Abort, a stop
// the game cannot take (for example the frames of a recording not yet
// written).  It may run inside a signal handler or on any thread with any
// lock held, so it must be async-signal-safe (no allocation, no lock).  One
// at a time; null for none.
using FinalWrite = void (*)();
void SetFinalWrite(FinalWrite write);
// Runs the installed final write, if any.  Async-signal-safe.
void RunFinalWrite();
}
