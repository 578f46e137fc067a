-- Stands in for the sample's debug script: on the 30th frame it has the game
-- sent a SIGINT (as Ctrl+C in its terminal would) and goes on.  The signal
-- comes from a shell in the background (EH_SIGNAL_GAME, the tests'
-- SignalGame.sh), once os.execute, which ignores SIGINT while it waits for
-- its command, has returned.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 30 then
    os.execute("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID INT >/dev/null 2>&1 &")
    print("interrupt sent")
  end
end
