-- Runs in every frame after the game state's Update.
function Update(dt) print("check system frame") end
