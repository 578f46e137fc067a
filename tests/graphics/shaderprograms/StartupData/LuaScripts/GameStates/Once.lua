-- Draws one frame after start-up, then quits.
function Update(dt)
  print("First frame drawn")
  GameStateManager.Next = GameStateManager.Quit
end
