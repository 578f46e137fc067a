-- Stands in for the sample's debug script in a recorded run: after 45
-- frames the game ends, by quitting or, with EH_RECORD_END=signal in the
-- environment, by a SIGTERM (the shell's parent is the game; os.execute
-- returns once it is sent), or with EH_RECORD_END=abort by an ERROR report
-- (a state of no name), which the test answers Abort.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 45 then
    if os.getenv("EH_RECORD_END") == "signal" then
      print("stop signal sent")
      os.execute("kill -TERM $PPID")
    elseif os.getenv("EH_RECORD_END") == "abort" then
      GameStateManager.SetInitialState("NoStateOfThisName")
      print("the game went on after the report")
    else
      GameStateManager.Next = GameStateManager.Quit
    end
  end
end
