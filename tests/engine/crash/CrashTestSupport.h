#pragma once
#include "support/TestFiles.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace CrashTests
{
// How a child process ended.
struct ChildEnd
{
  bool signalled = false;
  int signal = 0;
  bool exited = false;
  int status = 0;
  bool timedOut = false;
};

// Runs `body` in a forked child without core files and waits (at most
// TestSupport::GuardSeconds(), the guard of a program's run: the child
// starts the engine as the game does) for it to end.  `whileRunning`, when
// given, runs in the parent with the child's id once the child has called
// the ready function it is handed.  The test process must run one thread
// (TestSupport::ForkAlone); else the test fails and it throws.
ChildEnd RunChild(const std::function<void(const std::function<void()>& ready)>& body,
                  const std::function<void(int childId)>& whileRunning = {});

// The files in a folder (names only); empty when the folder is missing.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

using TestSupport::ReadFile;

// The file-name time stamp of a local time, made with the C library.
std::string ReferenceTimestamp(std::time_t when);
}
