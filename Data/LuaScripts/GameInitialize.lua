-- GameInitialize.lua: InitializeGame runs once after all archetypes, rooms
-- and biomes are loaded, before the first frame.
function InitializeGame()
  GameStateManager.SetInitialState("Level")
end
