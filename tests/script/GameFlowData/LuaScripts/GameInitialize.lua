function InitializeGame()
  print("InitializeGame")
  GameStateManager.SetInitialState("Flow")
end
