-- Stands in for the sample's debug script in the byte-order mark test:
-- prints every room the start read (its tiles and placed objects) and the
-- biome, enters play, and quits on the 40th frame.
DebugFrames = DebugFrames or 0

-- The tiles, row by row, and the number of placed objects of a room.
local function RoomText(room)
  local rows = {}
  for _, row in ipairs(room.RoomFloor.RoomVec) do
    table.insert(rows, table.concat(row, " "))
  end
  local objects = 0
  while room:GetGameObject(objects) do
    objects = objects + 1
  end
  return table.concat(rows, "/") .. " objects " .. objects
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    for file in lfs.dir(File.GetDataDirectory() .. "Rooms") do
      local name = file:match("^(.+)%.txt$")
      if name then
        RoomManager.SetCurrentRoom(name)
        print("check room " .. name .. " " .. RoomText(RoomManager.GetCurrentRoom()))
      end
    end
    print("check biome " .. RoomManager.Get():GetCurrentBiomeName())
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 40 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
