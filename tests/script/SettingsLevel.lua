-- Stands in for the sample's "Level" game state: says that the game got
-- there, then quits.
function Initialize()
  print("check level reached")
end

function Update(dt)
  GameStateManager.Next = GameStateManager.Quit
end
