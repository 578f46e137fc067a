-- Stands in for the sample's debug script in the byte-order mark test:
-- prints every room the start read (the size of its floor and its placed
-- objects) and the biome, enters play, and quits on the 40th frame.
DebugFrames = DebugFrames or 0

-- The size of a room's floor and its number of placed objects.
local function Described(room)
  local floor = room.RoomFloor.RoomVec
  local objects = 0
  while room:GetGameObject(objects) do objects = objects + 1 end
  return #floor .. " rows of " .. #floor[1] .. ", " .. objects .. " objects"
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    for file in lfs.dir(File.GetDataDirectory() .. "Rooms") do
      local name = file:match("^(.+)%.txt$")
      if name then
        RoomManager.SetCurrentRoom(name)
        print("check room " .. name .. " " .. Described(RoomManager.GetCurrentRoom()))
      end
    end
    print("check biome " .. RoomManager.Get():GetCurrentBiomeName())
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 40 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
