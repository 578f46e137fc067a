// Shared entry point of every test program.
#include "app/TypeList.h"
#include "reflection/TypeRegistry.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Nothing a test writes on the account's behalf (settings, the log, shader
// and font caches, Mesa's shader cache) reaches the account's own folders:
// the program's home is a scratch folder from before its first static
// object to after its last one.
const TestSupport::ScratchHome g_ScratchHome __attribute__((init_priority(101))) ("eh-test-home");
}

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer names the library behind an allocation only while that
// library is still loaded when the process ends.  The GL driver is unloaded
// before then (the window's GL library is closed), so what it keeps for the
// life of the process would show as "<unknown module>", where no
// suppression can name it.  In the sanitizer's test programs no shared
// library is ever unloaded: this definition stands in for the C library's
// for every library of the process.
extern "C" int dlclose(void*)
{
  return 0;
}
#endif

int main(int argc, char** argv)
{
  // Tests run headless and never block on a report's message box; a value
  // already in the environment wins.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 0);

  // The type records are filled before anything else, as in the program.
  Meta::InitializeTypes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
