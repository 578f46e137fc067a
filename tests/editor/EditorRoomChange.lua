-- Stands in for the sample's debug script while replayed keys take the
-- sample's own states round: F2 from the menu into "EditorState", where the
-- Guard of "Arena" is picked with the Particle Editor open; "Play Level",
-- N (the next room) and F2 back into the editor; the Guard picked again,
-- then F2 to the menu, Enter (play picks a room) and F2.  Each time the
-- editor is back it prints what the Object Editor shows and moves that
-- object if there is one (an edit that must not reach Arena); it also
-- counts the level's particle systems after the editor was entered from the
-- menu.  The game then ends without a display to ask.
DebugFrames = DebugFrames or 0

local function ParticleSystems()
  local graphics = Space.Level.Graphics
  local count = 0
  for id = 1, 1000 do
    if graphics:GetParticleSystem(id) then
      count = count + 1
    end
  end
  return count
end

local function StateName()
  local state = GameStateManager.GetCurrentState()
  return state and state:GetName() or ""
end

local function PickArenasGuard()
  RoomManager.SetCurrentRoom("Arena")
  RoomManager.CreateCurrentEditableRoom()
  Editor.Get():GetRoomEditor():SetObjectIndex(0)
  local shown = Editor.Get():GetObjectEditor():GetCurrentObject()
  print("check picked " .. (shown and shown:GetName() or "nothing") .. " in " ..
        RoomManager.GetCurrentRoom():GetName())
end

local function Look(round)
  local shown = Editor.Get():GetObjectEditor():GetCurrentObject()
  print("check round " .. round .. " in " .. StateName() .. " on " ..
        RoomManager.GetCurrentRoom():GetName() .. " shows " ..
        (shown and shown:GetName() or "nothing"))
  if shown then
    local place = shown.Transform.Position
    place.x = place.x + 5
    shown.Transform.Position = place
  end
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 50 then
    print("check particles from the menu " .. ParticleSystems() .. " in " .. StateName())
  elseif DebugFrames == 60 then
    Editor.SetParticleEditor(true)
    PickArenasGuard()
    print("check particles after load " .. ParticleSystems())
  elseif DebugFrames == 80 then
    Editor.Get():GetRoomEditor().PlayLevel = true
  elseif DebugFrames == 180 then
    Look(1)
  elseif DebugFrames == 190 then
    PickArenasGuard()
  elseif DebugFrames == 300 then
    Look(2)
  elseif DebugFrames >= 320 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
