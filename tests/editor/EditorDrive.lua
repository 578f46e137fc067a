-- Stands in for the sample's debug script while a replayed F2 takes the
-- sample from "Level" into "EditorState": prints the window's size and which
-- editor windows the GUI wants the mouse for, asks the Room Editor to play
-- at frame 90 and quits at frame 130.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local window = Window.Get()
    print("check window " .. window:GetWidth() .. " " .. window:GetHeight())
  elseif DebugFrames == 90 then
    Editor.Get():GetRoomEditor().PlayLevel = true
    print("check play level asked")
  elseif DebugFrames >= 130 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
