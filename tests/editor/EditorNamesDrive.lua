-- Stands in for the sample's debug script while the test's replay opens the
-- editor's lists and questions: enters the editor at frame 10 and quits at
-- frame EH_QUIT_AT.
DebugFrames = DebugFrames or 0
local quitAt = tonumber(os.getenv("EH_QUIT_AT") or "") or 12

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
  end
  if DebugFrames == quitAt then
    GameStateManager.Next = GameStateManager.Quit
  end
end
