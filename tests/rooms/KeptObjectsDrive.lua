-- Stands in for the sample's debug script while the sample runs without the
-- archetype Lantern (the rooms that use it keep its objects): removes the
-- file of the room named by EH_ROOM_FILE as a person would outside the
-- game, waits until the log says the game saw it go, puts Lantern's file
-- back (EH_LANTERN, from EH_LANTERN_SOURCE), waits until the archetype has
-- come and quits.
local step = "remove"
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

local function Copy(from, to)
  local source = io.open(from, "rb")
  local text = source:read("*a")
  source:close()
  local target = io.open(to, "wb")
  target:write(text)
  target:close()
end

local function Quit()
  GameStateManager.Next = GameStateManager.Quit
  step = "done"
end

function DebugUpdate()
  if step == "remove" then
    os.remove(os.getenv("EH_ROOM_FILE"))
    step = "seen"
  elseif step == "seen" then
    if LogHolds("The room file cannot be read: " .. os.getenv("EH_ROOM_FILE")) then
      Copy(os.getenv("EH_LANTERN_SOURCE"), os.getenv("EH_LANTERN"))
      step = "back"
    end
  elseif step == "back" then
    if Archetype.Find("Lantern") ~= 0 then
      print("check Lantern came back")
      Quit()
    end
  end
  if step ~= "done" and os.time() > deadline then
    print("check gave up at " .. step)
    Quit()
  end
end
