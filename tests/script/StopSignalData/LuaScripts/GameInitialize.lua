function InitializeGame()
  GameStateManager.SetInitialState("Stuck")
end
