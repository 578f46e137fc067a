-- Stands in for the sample's GameInitialize.lua: the start hangs where no
-- frame ever comes and no script hook reaches (inside a call of the C
-- library: the open of a named pipe that nobody writes, EH_HANG_PIPE), as a
-- graphics driver waiting for threads that never started holds the game.
-- Just before, a shell in the background sends the game the signals named
-- in EH_STOP_SIGNALS, half a second apart.
local kills = ""
for name in string.gmatch(os.getenv("EH_STOP_SIGNALS"), "%S+") do
  kills = kills .. "sleep 0.5; kill -" .. name .. " $PPID; "
end
os.execute("(" .. kills .. ") >/dev/null 2>&1 &")
print("the start hangs")
io.open(os.getenv("EH_HANG_PIPE"), "r")
print("the start went on")
