-- Stands in for the sample's debug script: enters "GameplayState" at once,
-- lets it build its first room for a few frames and quits.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  end
  if DebugFrames >= 45 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
