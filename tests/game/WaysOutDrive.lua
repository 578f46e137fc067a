-- Stands in for the sample's debug script: enters "GameplayState", sets the
-- music volume to 0.25 on the 30th frame and on the 40th ends the game the
-- way EH_WAY_OUT names: "quit" asks for Quit, "exit" calls os.exit(0) (and
-- nothing after it may run), "display" ends the X server the game draws on
-- (process EH_X_SERVER) and plays on, "window" has another program destroy
-- the game's window and plays on.
-- With EH_REMOVE_APP_DATA set, the application-data folder goes on the 20th
-- frame with the folder above it, as a cleaning tool would remove it.  With
-- EH_BREAK_LAYOUT set, a link that leads nowhere takes the place of the
-- editor's layout file on the 20th frame, so that its last write fails.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  local way = os.getenv("EH_WAY_OUT")
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 20 and os.getenv("EH_REMOVE_APP_DATA") then
    os.execute("rm -rf '" .. os.getenv("XDG_DATA_HOME") .. "/Halvick'")
    print("check application-data folder removed")
  elseif DebugFrames == 20 and os.getenv("EH_BREAK_LAYOUT") then
    local layout = os.getenv("XDG_DATA_HOME") .. "/Halvick/VornGame/imgui.ini"
    os.execute("rm -f '" .. layout .. "' && ln -s nowhere/imgui.ini '" .. layout .. "'")
    print("check layout file broken")
  elseif DebugFrames == 30 then
    SoundSystem.Get().MusicVolume = 0.25
  elseif DebugFrames == 40 then
    if way == "quit" then
      GameStateManager.Next = GameStateManager.Quit
    elseif way == "exit" then
      os.exit(0)
      print("check ran on after os.exit")
    elseif way == "display" then
      os.execute("kill " .. os.getenv("EH_X_SERVER"))
      print("check display ended")
    elseif way == "window" then
      os.execute("xdotool search --name '^Emberhollow$' windowclose")
      print("check window destroyed")
    end
  end
end
