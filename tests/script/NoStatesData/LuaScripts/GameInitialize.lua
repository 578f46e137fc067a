function InitializeGame() end
