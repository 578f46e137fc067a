-- Stands in for the sample's debug script while the sample's "Level" state
-- shows its main menu and a replayed keyboard drives it: prints the window's
-- size and quits after 200 frames unless the menu's "Quit" ended the
-- program before.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local window = Window.Get()
    print("check window " .. window:GetWidth() .. " " .. window:GetHeight())
  elseif DebugFrames >= 200 then
    print("check no quit through the menu")
    GameStateManager.Next = GameStateManager.Quit
  end
end
