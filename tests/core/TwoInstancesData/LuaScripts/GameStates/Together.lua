-- One of two instances of the game on one application-data folder (its
-- number in EH_INSTANCE).  The two meet through files in the working folder,
-- so that both run at once: each waits for the other, then writes twenty log
-- entries of its own (script errors, which the log keeps), one a frame, then
-- waits until the other is done too and quits.  The other's start may take
-- long on a busy machine: a game whose partner never comes is ended by the
-- guard of its run.
local me = os.getenv("EH_INSTANCE") or "?"
local other = me == "1" and "2" or "1"
local written = 0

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
  if written < 20 then
    if Marked("started") then
      written = written + 1
      if written == 20 then
        Mark("done")
      end
      error("instance " .. me .. " entry " .. written)
    end
  elseif Marked("done") then
    GameStateManager.Next = GameStateManager.Quit
  end
end
