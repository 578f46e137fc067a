-- DebugScript.lua: DebugUpdate runs every frame before the engine's systems.
-- Saving this file while the game runs reloads it.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
end
