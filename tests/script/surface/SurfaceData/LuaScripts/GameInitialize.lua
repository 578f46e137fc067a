function InitializeGame()
  GameStateManager.SetInitialState("Surface")
end
