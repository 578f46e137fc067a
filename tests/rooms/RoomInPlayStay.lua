-- Stands in for the sample's debug script: enters "GameplayState" at once
-- and stays there; only a stop signal ends the game.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  end
end
