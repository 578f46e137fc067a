function InitializeGame()
  GameStateManager.SetInitialState("Together")
end
