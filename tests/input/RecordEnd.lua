-- Stands in for the sample's debug script in a recorded run: after 45
-- frames the game ends, by quitting or, with EH_RECORD_END=signal in the
-- environment, by a SIGTERM (the shell's parent is the game; os.execute
-- returns once it is sent).
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 45 then
    if os.getenv("EH_RECORD_END") == "signal" then
      print("stop signal sent")
      os.execute("kill -TERM $PPID")
    else
      GameStateManager.Next = GameStateManager.Quit
    end
  end
end
