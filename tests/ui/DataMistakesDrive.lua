-- Stands in for the sample's debug script while the sample's "Level" state
-- runs with two mistakes in its interface archetypes (a slider naming a knob
-- archetype that does not exist, a title text without a PivotTransform):
-- says what the HUD and the menu hold, calls the room manager and the game
-- state manager with names that name nothing, catching their errors, and
-- quits.
DebugFrames = DebugFrames or 0

local function Find(space, name)
  for id = 0, 5000 do
    local object = space:GetGameObject(id)
    if object and object:GetName() == name then
      return object
    end
  end
  return nil
end

-- "check <what> <ok> <message with its line breaks as " | ">"
local function Try(what, call, argument)
  local ok, message = pcall(call, argument)
  print("check " .. what .. " " .. tostring(ok) .. " " ..
        string.gsub(tostring(message), "\n", " | "))
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local title = Find(Space.HUD, "HudTitle")
    print("check title " .. tostring(title and title.Text and title.Text.Text))
    local volume = Find(Space.Menu, "MenuVolume")
    print("check volume " .. tostring(volume and volume.Slider ~= nil))
    local room = RoomManager.GetCurrentRoom()
    local before = room and room:GetName() or "none"
    Try("room", RoomManager.SetCurrentRoom, "Arena ")
    room = RoomManager.GetCurrentRoom()
    print("check room kept " .. tostring(before == (room and room:GetName() or "none")))
    local next = GameStateManager.Next
    Try("state", GameStateManager.SetNextState, "Gameplay")
    print("check state kept " .. tostring(next == GameStateManager.Next))
  elseif DebugFrames == 30 then
    print("check frames " .. DebugFrames)
    GameStateManager.Next = GameStateManager.Quit
  end
end
