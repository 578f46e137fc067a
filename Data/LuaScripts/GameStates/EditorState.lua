-- EditorState.lua: the in-game editor over the level.  F2 in the state "Level"
-- enters it; the editor windows come back as they were left.  "Play Level" in
-- the Room Editor starts "GameplayState"; F2 goes back to "Level".
local F2 = 113

function Initialize()
  local editor = Editor.Get()
  editor:GetRoomEditor().PlayLevel = false
  editor:RestoreEditorWindows()
  print("EditorState: editor open (Play Level plays the room, F2 back to Level)")
end

function Update(dt)
  local editor = Editor.Get()
  local roomEditor = editor:GetRoomEditor()
  if roomEditor.PlayLevel then
    roomEditor.PlayLevel = false
    GameStateManager.SetNextState("GameplayState")
    return
  end
  if InputManager.KeyTriggered(F2) and not Editor.WidgetFocused() then
    GameStateManager.SetNextState("Level")
  end
end

-- The windows are hidden and remember their state for the next visit.
function Uninitialize()
  Editor.SetObjectEditorWindow(false)
  Editor.SetRoomEditorWindow(false)
  Editor.SetArchetypeEditorWindow(false)
  Editor.SetRandomWindow(false)
  print("EditorState: editor closed")
end
