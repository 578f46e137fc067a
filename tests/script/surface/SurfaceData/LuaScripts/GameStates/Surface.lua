-- Prints what input handlers read from their events, frame by frame, and
-- ends the game after a fixed number of frames.
--   raw <code> <player>          a raw key went down
--   move <frame> <y>             the keyboard's movement vector of a frame
--   disconnect <controller>      a controller was lost
local frame = 0

function Initialize()
  this:RegisterEvent("InputRawKeyDown")
  this:RegisterEvent("InputUpdatePlayerVectors")
  this:RegisterEvent("GamePadDisconnect")
  print("datadir " .. File.GetDataDirectory())
  print("dump " .. type(PerformanceData.PerformanceDataDump))
  -- Controller 1 answers from the automation layer until frame 4.
  Automation.OverrideInput(1, true)
end

function InputRawKeyDownEvent(e)
  print("raw " .. e.Raw .. " " .. e.PlayerIndex)
end

function InputUpdatePlayerVectorsEvent(e)
  if e.PlayerIndex == 4 then
    print("move " .. frame .. " " .. e.Move.y)
  end
end

function GamePadDisconnectEvent(e)
  print("disconnect " .. e.ControllerIndex)
end

function Update(dt)
  frame = frame + 1
  if frame == 4 then
    Automation.OverrideInput(1, false)
  end
  if frame == 14 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
