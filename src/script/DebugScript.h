#pragma once

// The frame loop's debug script: "LuaScripts/DebugScript.lua" in the data
// folder, whose "DebugUpdate" runs every frame before the systems update.
namespace DebugScript
{
// Installs the debug script into the engine's frame loop.
void Install();
}
