-- Stands in for the sample's debug script: enters "GameplayState", sets the
-- music volume to 0.25 on the 30th frame and, on the 40th, has the game sent
-- the signals named in EH_STOP_SIGNAL, back to back (a closing terminal
-- sends SIGHUP, Ctrl+\ SIGQUIT, a desktop session's end SIGTERM and then
-- SIGHUP), then goes on playing.  "timeout" instead makes the time of the
-- `timeout` that runs the game (its parent) run out: it signals the game and
-- then its process group.
-- The signals come from a shell in the background (EH_SIGNAL_GAME, the
-- tests' SignalGame.sh), once os.execute, which ignores SIGINT and SIGQUIT
-- while it waits for its command, has returned.  With EH_LONG_FRAME
-- set, that frame then takes so many seconds more (a save to a slow disk).
-- With EH_LOG_PIPE set, that frame first puts a named pipe in the place of
-- the game's log (GameLog.log), which nothing reads.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 30 then
    SoundSystem.Get().MusicVolume = 0.25
  elseif DebugFrames == 40 then
    if os.getenv("EH_LOG_PIPE") then
      local log = os.getenv("XDG_DATA_HOME") .. "/Halvick/VornGame/GameLog.log"
      os.execute("rm -f '" .. log .. "' && mkfifo '" .. log .. "'")
      print("log replaced")
    end
    os.execute("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID " .. (os.getenv("EH_STOP_SIGNAL") or "")
      .. " >/dev/null 2>&1 &")
    print("signal sent")
    local long = os.getenv("EH_LONG_FRAME")
    if long then
      os.execute("sleep " .. long)
    end
  end
end
