-- Stands in for the sample's debug script: enters "GameplayState" and, on
-- the 40th frame, has the game sent the signal named in EH_STOP_SIGNAL (as
-- a closing terminal sends SIGHUP, or Ctrl+\ SIGQUIT), then goes on playing.
-- The signal comes from a shell in the background: os.execute ignores
-- SIGINT and SIGQUIT while it waits for its command.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 40 then
    os.execute("(sleep 0.1; kill -" .. os.getenv("EH_STOP_SIGNAL") .. " $PPID) >/dev/null 2>&1 &")
    print("signal sent")
  end
end
