function InitializeGame()
  GameStateManager.SetInitialState("Once")
end
