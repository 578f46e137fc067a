-- Stands in for the sample's debug script: enters "GameplayState" at once,
-- lets it build its first room for a few frames, says how many bytes the
-- game has read by then ("check read <bytes>", from /proc/self/io) and
-- quits.
DebugFrames = DebugFrames or 0

-- The bytes the game's process has read, as a text; "none" where the
-- system does not tell.
local function BytesRead()
  local file = io.open("/proc/self/io", "r")
  if not file then
    return "none"
  end
  local read = "none"
  for line in file:lines() do
    read = line:match("^rchar: (%d+)") or read
  end
  file:close()
  return read
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  end
  if DebugFrames == 45 then
    print("check read " .. BytesRead())
  end
  if DebugFrames >= 45 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
