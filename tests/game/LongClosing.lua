-- Stands in for the sample's closing script: runs script code for about
-- 3.6 s of its 5 s.  After 2.1 s (so more than 2 s after the stop signal
-- that ended play, which came before the shutdown began) a program sends
-- the game SIGINT, as `kill -INT` does; the script goes on to its end.
-- The signal comes from a shell in the background: os.execute ignores
-- SIGINT while it waits for its command.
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

BusyUntil(Now() + 2.1)
os.execute("(sleep 0.1; kill -INT $PPID) >/dev/null 2>&1 &")
BusyUntil(Now() + 1.5)
print("the closing script ran whole")
