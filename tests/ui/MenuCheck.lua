-- Stands in for the sample's "Level" game state: the sample's start button,
-- HUD title and debug text are made as the sample makes them, a few frames
-- run, and the program quits.  Prints "check" lines.
local frames = 0
local button
local title

function Initialize()
  print("check debugtext before " .. tostring(DebugInfo.DebugText))
  title = Space.HUD:CreateObject(Archetype.Find("HudTitle"))
  button = Space.Menu:CreateObject(Archetype.Find("MenuButton"))
  DebugInfo.CreateDebugText()
  local first = DebugInfo.DebugText:GetId()
  DebugInfo.CreateDebugText()
  local second = DebugInfo.DebugText:GetId()
  print("check debugtext second " .. tostring(second ~= first and second > first))
  DebugInfo.DebugText.Text.Text = "debug " .. second
  print("check title " .. title.Text.Text .. " " .. Value(title.Text.HorizontalAllignment))
  print("check button " .. button.Text.Text .. " " .. Value(button.Button.RenderMode) .. " " ..
        Value(button.Text.HorizontalAllignment) .. " " .. tostring(UIManager.Enabled))
  this:RegisterEvent("MenuButtonStateReleased")
  local window = Window.Get()
  print("check window " .. window:GetWidth() .. " " .. window:GetHeight())
end

function MenuButtonStateReleasedEvent(event)
  print("check click " .. event.PlayerIndex .. " " .. Value(button.Button:GetCursorState()))
end

function Update(dt)
  frames = frames + 1
  -- A controller click on the hovered button after the captured frame: held
  -- from frame 32, released at frame 36.
  if frames == 32 then
    button.Button:SetCursorState(OverState.On)
    button.Button:SetControllerPressed(true)
  elseif frames == 36 then
    button.Button:SetControllerPressed(false)
  end
  if frames >= 40 then
    print("check state " .. Value(button.Button:GetCursorState()))
    GameStateManager.Next = GameStateManager.Quit
  end
end
