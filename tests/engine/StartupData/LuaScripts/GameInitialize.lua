-- Start-up fixture: the game needs nothing initialised.
function InitializeGame()
end
