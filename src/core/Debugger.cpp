/*
 * Looks up the tracer's process id in /proc/self/status and raises SIGTRAP only when there is one.
 */
#include "core/Debugger.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace Platform
{
bool DebuggerAttached()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
  {
    if (line.rfind("TracerPid:", 0) == 0)
      return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

void BreakIntoDebugger()
{
  // Without a tracer, SIGTRAP's default action would end the process.
  if (DebuggerAttached())
    std::raise(SIGTRAP);
}
}
