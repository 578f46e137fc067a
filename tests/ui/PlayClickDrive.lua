-- Stands in for the sample's debug script while a replayed mouse clicks
-- "Play" in the sample's main menu: prints the window's size and ends the
-- program after 60 frames, soon after play has started.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local window = Window.Get()
    print("check window " .. window:GetWidth() .. " " .. window:GetHeight())
  elseif DebugFrames >= 60 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
