-- Animations.lua: a script system of the "Level" space.  Initialize runs once,
-- Update every frame in which the space runs its logic.
local elapsed = 0

function Initialize()
  elapsed = 0
end

function Update(dt)
  elapsed = elapsed + dt
end
