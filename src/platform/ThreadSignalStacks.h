#pragma once

// Alternate signal stacks for every thread of the process, so that the
// crash handler also runs for a fault on a thread whose own stack is used
// up (a stack overflow): the kernel can only start a handler on a stack
// that has room, and without one it ends the process silently.
//
// The game's own threads are few, but the libraries make threads of their
// own that the game never sees (the text library's font-configuration
// thread, the GPU driver's, the audio library's), and under a small stack
// limit ("ulimit -s 64", which is also every new thread's stack size) those
// are the ones that overflow.  Giving a stack to each thread the game makes
// would miss them; so the process's pthread_create is interposed instead:
// every thread, whoever starts it through it, first takes a stack of its
// own (Platform::AlternateSignalStack) for its whole life, then runs its
// function.  It starts each thread through the sanitizer's runtime where
// one is in the program, so that the sanitizer still knows every thread
// (scans its stack in the leak check, names it in its reports).  Threads
// that the C library starts inside itself (without
// calling pthread_create) are not reached; no library the game uses
// starts the threads it runs code on that way.
namespace Platform::ThreadSignalStacks
{
// Every thread started from now on gets its stack; the threads started
// before keep what they have.  The crash handler enables it when installed.
void Enable();
bool Enabled();
}
