-- One of two games that record into the same replay at the same time (its
-- number in EH_INSTANCE).  The two meet through files in the working
-- folder, so that both record at once: each waits for the other, then
-- plays 400 frames (more than one block of the recording), then waits
-- until the other is done too and quits, printing how many frames it ran.
-- A game whose partner never comes is ended by the guard of its run.
local me = os.getenv("EH_INSTANCE") or "?"
local other = me == "1" and "2" or "1"
local frames = 0
local together = 0

local function Mark(name)
  local file = io.open(name .. "-" .. me, "w")
  file:write("here\n")
  file:close()
end

local function Marked(name)
  local file = io.open(name .. "-" .. other, "r")
  if file then
    file:close()
    return true
  end
  return false
end

function Initialize()
  Mark("started")
end

function Update(dt)
  frames = frames + 1
  if together < 400 then
    if Marked("started") then
      together = together + 1
      if together == 400 then
        Mark("done")
      end
    end
  elseif together == 400 and Marked("done") then
    print("check frames " .. frames)
    GameStateManager.Next = GameStateManager.Quit
    together = together + 1
  end
end
