-- Stands in for the sample's debug script in the second run of the
-- whole-game test: prints the room the first run saved in the editor as it
-- loads, enters play and builds rooms for the captured frames in its place:
-- the arena in the darkest and in the brightest biome, and the saved room
-- with its brazier.
DebugFrames = DebugFrames or 0

local wanted = nil
local builtAt = {}

-- The tiles, row by row, and the number of placed objects of a room.
function RoomText(room)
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

-- Builds a room for play in the biome named (nil: any), lit and seen whole.
local function Build(name, biome)
  local rooms = RoomManager.Get()
  _G.PlayerList = {}
  Space.Level:DestroyAllGameObjects()
  Space.Level.Graphics:DestroyParicles()
  if biome then
    rooms:SetBiome(biome)
  end
  RoomManager.SetCurrentRoom(name)
  RoomManager.CreateCurrentRoom()
  local room = RoomManager.GetCurrentRoom()
  FitRoomCamera(Space.Level:CreateObject(Archetype.Find("RoomCamera")), room)
  Space.Level:CreateObject(Archetype.Find("RoomLight"))
  wanted = biome
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    RoomManager.SetCurrentRoom("Entrance")
    print("check saved room " .. RoomText(RoomManager.GetCurrentRoom()))
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 10 then
    Build("Arena", "LavaCrust")
  elseif DebugFrames == 40 then
    Build("Arena", "Ice")
  elseif DebugFrames == 70 then
    Build("Entrance", "LavaCrust")
  elseif DebugFrames >= 105 then
    GameStateManager.Next = GameStateManager.Quit
  elseif wanted and RoomManager.Get():GetCurrentBiomeName() ~= wanted then
    -- A main biome names several biomes; build again until the one wanted.
    Build(RoomManager.GetCurrentRoom():GetName(), wanted)
  end
  if wanted and (DebugFrames == 35 or DebugFrames == 65) then
    print("check biome " .. DebugFrames .. " " .. RoomManager.Get():GetCurrentBiomeName())
  end
end
