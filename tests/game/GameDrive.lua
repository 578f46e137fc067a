-- Stands in for the sample's debug script in the whole-game test: it enters
-- "GameplayState" at once, reports where the player stands before and after
-- the replayed walk, and quits once the replayed rooms are played.
DebugFrames = DebugFrames or 0

local function PlayerPosition(label)
  local player = _G.PlayerList and _G.PlayerList[1]
  if player then
    local p = player.Transform.Position
    print(string.format("check player %s %.2f %.2f", label, p.x, p.z))
  else
    print("check player " .. label .. " missing")
  end
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 15 then
    PlayerPosition("before")
  elseif DebugFrames == 65 then
    PlayerPosition("after")
  elseif DebugFrames >= 290 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
