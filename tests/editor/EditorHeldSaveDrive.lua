-- Stands in for the sample's debug script while the test's replay presses
-- the Room Editor's "Save" (or, in another game, the Archetype window's
-- buttons): enters the editor at frame 10 and, with EH_ROOM, at frame 30
-- makes that room current and moves its first object (a change not saved)
-- by 1 along x, or by EH_MOVE.
-- With EH_SAVE_WHEN, it then writes the file EH_READY and holds the game in
-- frame 40 until the file EH_SAVE_WHEN is there (as long as the game runs,
-- which its guard bounds), so that the test may change the data meanwhile;
-- the replay's "Save" comes after.  It quits at frame EH_QUIT_AT (120
-- without it).
DebugFrames = DebugFrames or 0
local quitAt = tonumber(os.getenv("EH_QUIT_AT") or "") or 120

local function Exists(path)
  local file = io.open(path, "rb")
  if file then
    file:close()
  end
  return file ~= nil
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
  elseif DebugFrames == 30 and os.getenv("EH_ROOM") then
    RoomManager.SetCurrentRoom(os.getenv("EH_ROOM"))
    RoomManager.LoadRoomEditor()
    local room = RoomManager.GetCurrentRoom()
    local place = room:GetGameObject(0).Transform.Position
    place.x = place.x + (tonumber(os.getenv("EH_MOVE") or "") or 1)
    print("check moved in " .. room:GetName())
  elseif DebugFrames == 40 and os.getenv("EH_SAVE_WHEN") then
    local ready = io.open(os.getenv("EH_READY"), "wb")
    ready:write("ready\n")
    ready:close()
    while not Exists(os.getenv("EH_SAVE_WHEN")) do
      os.execute("sleep 0.05")
    end
    print("check saves")
  elseif DebugFrames == quitAt then
    GameStateManager.Next = GameStateManager.Quit
  end
end
