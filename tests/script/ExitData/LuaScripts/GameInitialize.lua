-- Ends the game with os.exit where EH_EXIT_AT says: "start" at the end of
-- this file, after InitializeGame is defined; "update" in the first frame,
-- under pcall; "closing" in the closing script.  Otherwise (and with
-- "endless-closing", whose closing script never returns) the state quits
-- after one frame.  Every line that must not run prints "check ran on".
local exitAt = os.getenv("EH_EXIT_AT")
function InitializeGame()
  print("check InitializeGame")
  GameStateManager.SetInitialState("Play")
end
if exitAt == "start" then
  os.exit(4)
  print("check ran on after os.exit")
end
