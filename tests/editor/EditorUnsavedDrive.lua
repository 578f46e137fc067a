-- Stands in for the sample's debug script: enters the editor, makes the
-- room Arena current and moves its first object (a change not saved), then
-- goes on as EH_WAY says:
--   "read"  - writes the file of the room Corridor outside the game with an
--             object whose name no archetype can have, waits until the log
--             (EH_LOG) has its report, and quits;
--   "abort" - makes an ERROR report, which the test answers Abort;
--   "save"  - (having moved the first object of Entrance before Arena's)
--             waits while the test's replay presses the Room Editor's
--             "Save", and quits at frame 120.
DebugFrames = DebugFrames or 0
local step = "enter"
local deadline = os.time() + 300

local function LogHolds(text)
  local file = io.open(os.getenv("EH_LOG"))
  if not file then
    return false
  end
  local log = file:read("*a")
  file:close()
  return log:find(text, 1, true) ~= nil
end

local function AddRefusedObject(path)
  local file = io.open(path, "rb")
  local text = file:read("*a")
  file:close()
  local at = text:find("Objects", 1, true)
  local open = text:find("{", at, true)
  text = text:sub(1, open) .. "\n    Gu}ard\n    {\n    }" .. text:sub(open + 1)
  file = io.open(path, "wb")
  file:write(text)
  file:close()
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if step == "enter" and DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
    step = "move"
  elseif step == "move" and DebugFrames == 30 then
    local rooms = {"Arena"}
    if os.getenv("EH_WAY") == "save" then
      rooms = {"Entrance", "Arena"}
    end
    for _, name in ipairs(rooms) do
      RoomManager.SetCurrentRoom(name)
      RoomManager.LoadRoomEditor()
      local room = RoomManager.GetCurrentRoom()
      local place = room:GetGameObject(0).Transform.Position
      place.x = place.x + 1
      print("check moved in " .. room:GetName())
    end
    if os.getenv("EH_WAY") == "save" then
      step = "save"
    elseif os.getenv("EH_WAY") == "abort" then
      GameStateManager.SetInitialState("NoStateOfThisName")
      print("check the game went on after the report")
      step = "done"
    else
      AddRefusedObject(os.getenv("EH_CORRIDOR"))
      step = "read"
    end
  elseif step == "save" and DebugFrames == 120 then
    print("check quits after the save")
    GameStateManager.Next = GameStateManager.Quit
    step = "done"
  elseif step == "read" and LogHolds("has a name that no archetype can have") then
    print("check Corridor read again")
    GameStateManager.Next = GameStateManager.Quit
    step = "done"
  end
  if step ~= "done" and os.time() > deadline then
    print("check gave up at " .. step)
    GameStateManager.Next = GameStateManager.Quit
    step = "done"
  end
end
