#pragma once
#include <ctime>
#include <string>

// Crash dumps on fatal signals.
//
// Once installed, SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT run a handler
// on an alternate stack that writes a text dump (the signal, the faulting
// address, the thread, its registers, a symbolised backtrace, every other
// thread with its backtrace and the memory map) into
// <folder><prefix><time stamp>.dmp, where the time stamp is the local time
// as "--YYYY-MM-DD--hh-mm-ss".  After the dump it runs the program's final
// write (Core::FinalWrite: what a part of the program saves of its own,
// such as the frames of a recording).  Then the signal is raised again with
// its default action, so the process still dies by it.  The other threads'
// stacks tell where each was, also when the signal came from another
// program (a guard that ends a game which hangs sends SIGABRT).  Each
// other thread writes its own, asked by a signal of its own; one that
// blocks signals (the GPU driver's threads) is named without it.
//
// The handler allocates nothing and takes no lock of the program (the heap
// may be what broke), so everything it needs is prepared by Install().  It
// never waits at a file: the dump and the log line are written only into a
// regular file (OpenRegularFileForWriting), so a named pipe in the place of
// the dump or the log is left alone and the process still ends.
namespace Platform::Crash
{
// Installs (or re-targets) the handler.  The folder ends with a separator and
// is created when missing, now and again at the time of a crash.  Gives the
// calling thread an alternate signal stack, and every thread started later,
// by the program or by a library, one of its own (ThreadSignalStacks), so
// that a fault on any thread writes its dump and log line.  False when a
// handler could not be installed.
bool Install(const std::string& folder, const std::string& namePrefix);

// Puts back the signal dispositions that were in place before Install().
void Uninstall();

bool IsInstalled();

// The log file that a crash also names itself and its dump in, with one
// "[FATAL]" entry appended at its end; empty for none.  The file is opened
// now, so that the handler only writes.
void SetLogFile(const std::string& path);

// The path of the dump that a crash at the given time would write.
std::string DumpPath(std::time_t when);

// A line of text that the next dump carries under "Note:" (for example the
// uncaught exception that led to the abort).  Copied into a fixed buffer and
// cut when too long; allocates nothing.
void SetNote(const char* text);
void AppendNote(const char* text);
// Appends the demangled form of a symbol or type name.
void AppendDemangledNote(const char* mangledName);

// For another signal handler that ends the process at once without a dump
// (a stop that the game cannot take): runs the final write (Core::FinalWrite)
// and appends the line (a whole entry, ended by a line feed) at the end of
// the log, as a crash does.  Async-signal-safe.
void FinishWithoutDump(const char* logLine);
// Appends the line (a whole entry, ended by a line feed) at the end of the
// log, as the handler does, and goes on.  Async-signal-safe: for a signal
// handler that tells what it does (a stop signal's first key press).
void WriteLogLine(const char* logLine);
}
