function InitializeGame(
