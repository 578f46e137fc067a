-- Stands in for the sample's GameInitialize.lua: the start hangs where no
-- frame ever comes and no script hook reaches (inside a call of the C
-- library: the open of a named pipe that nobody writes, EH_HANG_PIPE), as a
-- graphics driver waiting for threads that never started holds the game.
-- Just before, a shell in the background sends the game the signals named
-- in EH_STOP_SIGNALS, when set; a number among them is a pause in seconds
-- (EH_SIGNAL_GAME, the tests' SignalGame.sh).
local signals = os.getenv("EH_STOP_SIGNALS")
if signals and signals ~= "" then
  os.execute("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID " .. signals .. " >/dev/null 2>&1 &")
end
print("the start hangs")
io.open(os.getenv("EH_HANG_PIPE"), "r")
print("the start went on")
