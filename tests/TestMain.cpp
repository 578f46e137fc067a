// Shared entry point of every test program.
#include "reflection/TypeRegistry.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
  // The type records are filled before anything else, as in the program.
  Meta::InitializeTypes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
