-- Stands in for the sample's debug script: plays "GameplayState" for 40
-- frames and quits, printing the frame controller's elapsed time (the sum of
-- the frames' real durations) when play is asked for and when it ends.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    print(string.format("check elapsed start %.4f", FrameRateController.GetElapsedTime()))
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 42 then
    print(string.format("check elapsed end %.4f", FrameRateController.GetElapsedTime()))
    GameStateManager.Next = GameStateManager.Quit
  end
end
