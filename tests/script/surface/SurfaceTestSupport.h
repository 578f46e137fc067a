#pragma once
// Shared set-up of the script-surface tests: the Lua system initialised once
// on the fixture data folder, so that every registered class is bound.
#include <string>

namespace SurfaceTest
{
// The fixture data folder (with its final "/").
std::string DataFolder();
// Output of the Lua system's initialisation.
const std::string& StartupOutput();
}
