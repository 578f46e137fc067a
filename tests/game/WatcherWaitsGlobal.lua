-- Appended to the sample's Global.lua: the first Lua component variable
-- that the game compares while it rewrites a room file at its start
-- ("--RemoveFileErrors"), under the file watcher's lock, waits until the
-- watcher's thread waits on that lock, and then makes an ERROR report,
-- which the test answers Abort.
local SameValue = CompareProperties
local reported = false

-- Whether the thread named "FileWatcher" waits on a lock: its system call is
-- a futex wait of a private lock (0x80) for the value of a lock taken (2),
-- without a time limit (the watcher's own wait for its next poll has one).
local function WatcherWaitsOnALock()
  for task in lfs.dir("/proc/self/task") do
    local comm = io.open("/proc/self/task/" .. task .. "/comm")
    local name = comm and comm:read("*l")
    if comm then comm:close() end
    if name == "FileWatcher" then
      local call = io.open("/proc/self/task/" .. task .. "/syscall")
      local line = call and call:read("*l") or ""
      if call then call:close() end
      return line:match("^%d+ 0x%x+ 0x80 0x2 0x0 ") ~= nil
    end
  end
  return false
end

function CompareProperties(a, b, name)
  if not reported then
    reported = true
    -- A generous deadline: the watcher looks once a second.
    local start = os.time()
    while not WatcherWaitsOnALock() and os.time() - start < 300 do
    end
    print("check the watcher waits " .. tostring(WatcherWaitsOnALock()))
    GameStateManager.SetInitialState("NoStateOfThisName")
    print("check the game went on after the report")
  end
  return SameValue(a, b, name)
end
