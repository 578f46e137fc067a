-- Stands in for the sample's debug script: plays "GameplayState" for 40
-- frames and quits, printing the frame controller's elapsed time (the sum of
-- the frames' real durations) in every frame from the one that asks for play
-- to the one that asks to quit.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames >= 2 and DebugFrames <= 42 then
    print(string.format("check elapsed %d %.4f", DebugFrames, FrameRateController.GetElapsedTime()))
  end
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 42 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
