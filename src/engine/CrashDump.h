#pragma once
#include <string>

namespace Engine
{
// The folder that crash dumps go to: "MiniDumps/" in the application-data folder.
std::string CrashDumpFolder();

// Installs the crash handler of the program (done once, early at start-up):
// a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes
// "MiniDump" + time stamp + ".dmp" into CrashDumpFolder() and then ends the
// process by that signal.  An uncaught exception ends in an abort whose dump
// names the exception's type and message.
void InstallCrashHandler();
}
