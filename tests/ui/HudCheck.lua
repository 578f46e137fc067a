-- Stands in for the sample's "Level" game state: the sample HUD is made as
-- the sample makes it, a few frames run, and the program quits.  Prints
-- "check" lines.
local frames = 0
local ember
local bar

function Initialize()
  ember = Space.HUD:CreateObject(Archetype.Find("HudEmber"))
  bar = Space.HUD:CreateObject(Archetype.Find("HudHealthBar"))
  local window = Window.Get()
  print("check window " .. window:GetWidth() .. " " .. window:GetHeight())
  print("check ember " .. ember.Sprite.Animation .. " pivot " .. Value(ember.PivotTransform.pivot))
end

function Update(dt)
  frames = frames + 1
  if frames >= 40 then
    print("check bar visible " .. tostring(bar.Sprite.IsVisible))
    GameStateManager.Next = GameStateManager.Quit
  end
end
