-- Stands in for the sample's debug script while the sample's "Level" state
-- shows its main menu: prints the volume slider's value, the sound system's
-- music volume and the slider's label when the menu first shows, goes to
-- "GameplayState", back to "Level", prints them again and quits.
DebugFrames = DebugFrames or 0

-- "check menu <when> <slider value> <music volume> <label>"
local function Describe(when)
  local value, label = "none", "none"
  for id = 0, 5000 do
    local object = Space.Menu:GetGameObject(id)
    if object and object:GetName() == "MenuVolume" and object.Slider then
      value = string.format("%.2f", object.Slider.Value)
    elseif object and object:GetName() == "MenuVolumeLabel" and object.Text then
      label = object.Text.Text
    end
  end
  print(string.format("check menu %s %s %.2f %s", when, value, SoundSystem.Get().MusicVolume,
                      label))
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    Describe("first")
  elseif DebugFrames == 25 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 60 then
    GameStateManager.SetNextState("Level")
  elseif DebugFrames == 90 then
    Describe("again")
  elseif DebugFrames == 95 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
