function InitializeGame()
  GameStateManager.SetInitialState("Nowhere")
end
