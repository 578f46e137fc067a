-- Stands in for the sample's debug script while the test's replay renames
-- the archetype Guard in the Archetype window: enters the editor at frame 10
-- and prints, at frame 12 and again before it quits at frame EH_QUIT_AT, the
-- ids of Guard and Guard2 and the names of the objects of every room that
-- holds a Guard or a Guard2.  Without EH_QUIT_AT (a start after the rename)
-- it prints once and quits.  A room the game left out (its file could not
-- be read) is printed as "left out".
DebugFrames = DebugFrames or 0
local quitAt = tonumber(os.getenv("EH_QUIT_AT") or "") or 12
local rooms = {"Arena", "Corridor", "Entrance", "Gauntlet", "Pillars", "PitCrossing"}

local function PrintRoom(when, name)
  local room = RoomManager.GetCurrentRoom()
  local names = {}
  local index = 0
  local object = room:GetGameObject(index)
  while object do
    names[#names + 1] = object:GetName()
    index = index + 1
    object = room:GetGameObject(index)
  end
  print("check " .. when .. " " .. name .. ": " .. table.concat(names, " "))
end

local function PrintRooms(when)
  print("check " .. when .. " Guard " .. Archetype.Find("Guard") .. " Guard2 " ..
        Archetype.Find("Guard2"))
  for _, name in ipairs(rooms) do
    if not pcall(RoomManager.SetCurrentRoom, name) then
      print("check " .. when .. " " .. name .. ": left out")
    else
      PrintRoom(when, name)
    end
  end
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 10 and quitAt > 12 then
    GameStateManager.SetNextState("EditorState")
  elseif DebugFrames == 12 then
    PrintRooms("before")
  elseif DebugFrames == quitAt then
    PrintRooms("after")
  end
  if DebugFrames == quitAt then
    GameStateManager.Next = GameStateManager.Quit
  end
end
