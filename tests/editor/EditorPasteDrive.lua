-- Stands in for the sample's debug script while a test's replay types and
-- pastes into the editor's fields: enters the editor at frame 10; from
-- frame 20 on keeps the longest frame (the seconds the frame controller
-- measured for it); at frame EH_MEASURE_AT starts the peak of the game's
-- resident memory afresh (/proc/self/clear_refs) and notes what is
-- resident then; at frame EH_QUIT_AT prints the longest frame and the
-- memory resident at the measure and its peak since (in kB), and quits.
DebugFrames = DebugFrames or 0
local measureAt = tonumber(os.getenv("EH_MEASURE_AT") or "") or 20
local quitAt = tonumber(os.getenv("EH_QUIT_AT") or "") or 60
local last = nil
local longest = 0
local resident = 0

-- A size of the game's memory from /proc/self/status, in kB.
local function Memory(field)
  local status = io.open("/proc/self/status", "r")
  if not status then
    return 0
  end
  local found = 0
  for line in status:lines() do
    local value = line:match("^" .. field .. ":%s*(%d+)")
    if value then
      found = tonumber(value)
    end
  end
  status:close()
  return found
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  local now = FrameRateController.GetElapsedTime()
  if DebugFrames > 20 and last then
    longest = math.max(longest, now - last)
  end
  last = now
  if DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
  end
  if DebugFrames == measureAt then
    local clear = io.open("/proc/self/clear_refs", "w")
    if clear then
      clear:write("5")
      clear:close()
    end
    resident = Memory("VmRSS")
  end
  if DebugFrames == quitAt then
    print(string.format("check longest frame %.3f", longest))
    print("check memory " .. resident .. " " .. Memory("VmHWM"))
    GameStateManager.Next = GameStateManager.Quit
  end
end
