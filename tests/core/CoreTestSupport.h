#pragma once
// Helpers shared by the tests of the core library: an application-data folder inside
// a temporary folder, and environment variables set for a while.
#include "support/Guard.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace CoreTest
{
// Points the application-data folder of this test process into a temporary
// folder (before anything computes it) and returns that data home.
inline const std::string& TestDataHome()
{
  return TestSupport::ProcessDataHome("eh-core-home");
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
  ScopedEnvironment(const char* name, const char* value) : m_Name(name)
  {
    if (const char* old = std::getenv(name))
    {
      m_HadValue = true;
      m_Old = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment()
  {
    if (m_HadValue)
      setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
      unsetenv(m_Name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string m_Name;
  std::string m_Old;
  bool m_HadValue = false;
};
}
