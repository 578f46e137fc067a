-- Stands in for the sample's debug script: enters "GameplayState" and, on
-- the 40th frame, either holds that frame where no script hook reaches
-- (EH_HANG_IN=play: inside a call of the C library, the open of a named
-- pipe that nobody writes, EH_HANG_PIPE), as a frame blocked in a read
-- would, or asks the game to quit (EH_HANG_IN=shutdown), whose closing
-- script then holds the shutdown the same way (HangingClosing.lua).
-- With EH_GUARD_RUNS_OUT set, the time of the guard that runs the game
-- (`timeout`, its parent) runs out once the frame is held in that open.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 40 then
    if os.getenv("EH_HANG_IN") == "play" then
      if os.getenv("EH_GUARD_RUNS_OUT") then
        os.execute("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID held timeout >/dev/null 2>&1 &")
      end
      print("the frame hangs")
      io.open(os.getenv("EH_HANG_PIPE"), "r")
      print("the frame went on")
    else
      GameStateManager.Next = GameStateManager.Quit
    end
  end
end
