-- EditorState.lua: the in-game editor over the level.  F2 in the state "Level"
-- or in play enters it, on the room last played, seen whole by the room
-- camera; the editor windows come back as they were left.  "Play Level" in
-- the Room Editor starts "GameplayState", which plays the room shown here
-- (the Room Editor's PlayLevel stays set for it to see); F2 goes back to
-- "Level"; F3 shows or hides "Debug Info", F4 the "Particle Editor".
local F2 = 113
local F3 = 114
local F4 = 115

-- The room camera of the editor view, the room it was fitted to (its name
-- and grid size), the frames since its grid was last looked at and the
-- light over the room.
local cameraId = 0
local fittedRoom = nil
local fittedName = nil
local framesSinceLook = 0
local lightId = 0

-- Keeps the whole current room in the editor's view, again after another
-- room is loaded or the grid grew or shrank.  Reading the grid copies it,
-- so its size is looked at twice a second, and at once for another room.
local function FitCamera()
  local room = RoomManager.GetCurrentRoom()
  local camera = cameraId ~= 0 and Space.Level:GetGameObject(cameraId)
  if not room or not camera then
    return
  end
  local name = room:GetName()
  framesSinceLook = framesSinceLook + 1
  if name == fittedName and framesSinceLook < 30 then
    return
  end
  framesSinceLook = 0
  local rows = room.RoomFloor.RoomVec
  local key = name .. " " .. #rows .. " " .. (#rows > 0 and #rows[1] or 0)
  if key ~= fittedRoom and #rows > 0 then
    FitRoomCamera(camera, room)
    fittedRoom = key
    fittedName = name
  end
end

function Initialize()
  -- The editor's level shows the room being edited and nothing else: no
  -- particle system of the state before it goes on emitting into it.
  Space.Level.Graphics:DestroyParicles()
  local editor = Editor.Get()
  editor:GetRoomEditor().PlayLevel = false
  editor:RestoreEditorWindows()
  -- With a room in the level, the editor looks at it through a room camera
  -- (picking and the tools go through it) and shows its editable view.
  local camera = Archetype.Find("RoomCamera")
  cameraId = 0
  fittedRoom = nil
  fittedName = nil
  if camera ~= 0 and RoomManager.GetCurrentRoom() then
    cameraId = Space.Level:CreateObject(camera):GetId()
    RoomManager.SetCamera(cameraId)
    FitCamera()
  end
  local light = Archetype.Find("RoomLight")
  lightId = light ~= 0 and Space.Level:CreateObject(light):GetId() or 0
  -- The Room Editor shows the room being edited (the one last played).
  RoomManager.LoadRoomEditor()
  RoomManager.CreateCurrentEditableRoom()
  print("EditorState: editor open (Play Level plays the room, F2 back to Level)")
end

function Update(dt)
  FitCamera()
  RoomManager.UpdateCurrentRoom()
  local editor = Editor.Get()
  local roomEditor = editor:GetRoomEditor()
  if roomEditor.PlayLevel then
    GameStateManager.SetNextState("GameplayState")
    return
  end
  if Editor.WidgetFocused() then
    return
  end
  if InputManager.KeyTriggered(F2) then
    GameStateManager.SetNextState("Level")
  elseif InputManager.KeyTriggered(F3) then
    Editor.ToggleDebugWindow()
  elseif InputManager.KeyTriggered(F4) then
    Editor.ToggleParticleWindow()
  end
end

-- The windows are hidden and remember their state for the next visit; the
-- view's camera and light go.
function Uninitialize()
  for _, id in ipairs({ cameraId, lightId }) do
    local object = id ~= 0 and Space.Level:GetGameObject(id)
    if object then
      object:Destroy()
    end
  end
  cameraId = 0
  lightId = 0
  Editor.SetObjectEditorWindow(false)
  Editor.SetRoomEditorWindow(false)
  Editor.SetArchetypeEditorWindow(false)
  Editor.SetRandomWindow(false)
  print("EditorState: editor closed")
end
