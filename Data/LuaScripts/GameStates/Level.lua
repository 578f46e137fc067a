-- Level.lua: the game state of a level.  "this" is the state itself.
local frames = 0
local seconds = 0

function Load()
  print("Level: load")
end

function Initialize()
  frames = 0
  seconds = 0
  print("Level: initialize (Enter starts play)")
  local room = RoomManager.GetCurrentRoom()
  if room then
    print("Level: room " .. room:GetName() .. " (difficulty " .. room.Difficulty .. "), biome " ..
          RoomManager.Get():GetCurrentBiomeName())
  end
end

function Update(dt)
  frames = frames + 1
  seconds = seconds + dt
  if InputManager.KeyTriggered(13) then
    GameStateManager.SetNextState("GameplayState")
  end
  if frames % 600 == 0 then
    print("Level: ", frames, " frames in ", seconds, " seconds")
  end
end

function Uninitialize()
  print("Level: uninitialize")
end

function Unload()
  print("Level: unload")
end
