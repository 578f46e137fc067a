// Shared entry point of every test program.
#include "app/TypeList.h"
#include "reflection/TypeRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
