-- Stands in for the sample's "Level" game state: places a lantern (whose
-- archetype file misspells its light type) and asks Enum for a misspelt
-- name, says what it got, then quits.
function Initialize()
  local lantern = Space.Level:CreateObject(Archetype.Find("Lantern"))
  print("check lantern light " .. Value(lantern.Light.LightType))
  local ok, message = pcall(Enum.GetValue, "LightType::Pointt")
  print("check enum " .. tostring(ok) .. " " .. string.gsub(message, "\n", " | "))
end

function Update(dt)
  GameStateManager.Next = GameStateManager.Quit
end
