-- Stands in for the sample's debug script: enters "GameplayState", raises
-- a script error of its own text in each of the frames 10 to 29 (each one
-- entry of the log) and quits on the 40th frame, which writes the
-- play-test statistics.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 40 then
    GameStateManager.Next = GameStateManager.Quit
  elseif DebugFrames >= 10 and DebugFrames < 30 then
    error("log entry " .. DebugFrames)
  end
end
