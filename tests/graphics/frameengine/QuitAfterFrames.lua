-- Stands in for the sample's debug script: lets the sample's "Level" state
-- run for a few frames and quits.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames >= 40 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
