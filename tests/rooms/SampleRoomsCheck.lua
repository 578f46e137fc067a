-- Stands in for the sample's "Level" game state: walks the sample rooms
-- through the script class "RoomManager", prints "check" lines, then quits.
local names = { "Arena", "BossLair", "Corridor", "Entrance", "FrozenThrone", "Gauntlet",
                "Pillars", "PitCrossing" }

function Initialize()
  print("check first " .. RoomManager.GetCurrentRoom():GetName())
  print("check biome " .. RoomManager.Get():GetCurrentBiomeName())
  local tiles = {}
  for _, name in ipairs(names) do
    RoomManager.SetCurrentRoom(name)
    local room = RoomManager.GetCurrentRoom()
    local objects = 0
    while room:GetGameObject(objects) do
      objects = objects + 1
    end
    for _, row in ipairs(room.RoomFloor.RoomVec) do
      for _, tile in ipairs(row) do
        tiles[tile] = true
      end
    end
    print(string.format("check %s difficulty %d boss %s objects %d", room:GetName(),
                        room.Difficulty, tostring(room.BossRoom), objects))
  end
  print(string.format("check tiles %s %s %s %s", tostring(tiles[0]), tostring(tiles[1]),
                      tostring(tiles[2]), tostring(tiles[3])))
  local ray = RoomManager.GetCurrentRoom():ShootRay(0, 0, 20, 0)
  -- The working grid is empty until the room is built: the ray meets nothing.
  print("check unbuilt ray " .. tostring(ray.FoundWall) .. " " .. ray.Start)
end

function Update(dt)
  GameStateManager.Next = GameStateManager.Quit
end
