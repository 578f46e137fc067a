-- Stands in for the sample's closing script: runs script code for about
-- 3.6 s, within the limit the test gives it.  After 2.1 s (so more than 2 s after the stop signal
-- that ended play, which came before the shutdown began) a program sends
-- the game SIGINT, as `kill -INT` does; the script goes on until that
-- program has sent it, and 1.5 s more, to its end.
-- The signal comes from a shell in the background (EH_SIGNAL_GAME, the
-- tests' SignalGame.sh), once io.popen has returned.
local function Now()
  local date = io.popen("date +%s.%N")
  local now = tonumber(date:read("*l"))
  date:close()
  return now
end

-- Script code all the time, which a hook that ends scripts reaches.
local function BusyUntil(time)
  local n = 0
  while Now() < time do
    for i = 1, 20000 do
      n = n + i
    end
  end
end

-- Whether the process of the id still runs (an ended one that nobody has
-- reaped yet stays listed, in the state Z).
local function Running(id)
  local stat = io.open("/proc/" .. id .. "/stat")
  if not stat then
    return false
  end
  local line = stat:read("*l") or ""
  stat:close()
  return line:match("%) (%a)") ~= "Z"
end

-- Script code until the process of the id has ended.
local function BusyWhileRunning(id)
  local n = 0
  while Running(id) do
    for i = 1, 20000 do
      n = n + i
    end
  end
end

BusyUntil(Now() + 2.1)
local sender = io.popen("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID INT >/dev/null 2>&1 & echo $!")
local senderId = sender:read("*l")
sender:close()
BusyWhileRunning(senderId)
BusyUntil(Now() + 1.5)
print("the closing script ran whole")
