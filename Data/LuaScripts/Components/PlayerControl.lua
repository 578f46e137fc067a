--[[!
Dependency Transform
float Speed 7
float Damage 0
]]
-- PlayerControl.lua: the player.  It walks by the keyboard's movement
-- bindings (W, A, S, D: up the screen is away from the room camera) over the
-- floor of the current room, never into a wall or a pit.  Enemies that reach
-- it add to Damage, which the game state records for each room.

local move = { x = 0, y = 0 }

function Initialize()
  move = { x = 0, y = 0 }
  if owner and owner.Space then
    owner.Space:RegisterEvent("LogicUpdate")
    owner.Space:RegisterEvent("InputUpdatePlayerVectors")
  end
end

-- Player 4 is the keyboard and mouse.
function InputUpdatePlayerVectorsEvent(event)
  if event.PlayerIndex == 4 then
    move = { x = event.Move.x, y = event.Move.y }
  end
end

-- Whether a world position stands on a walkable tile (floor or invisible
-- floor) of the current room.
local function Walkable(x, z)
  local room = RoomManager.GetCurrentRoom()
  if not room then
    return true
  end
  local tile = RoomTileAt(room, x, z)
  return tile == 1 or tile == 3
end

function LogicUpdateEvent(event)
  if not owner or (move.x == 0 and move.y == 0) then
    return
  end
  local position = owner.Transform.Position
  local step = this.Speed * event.Dt
  local x = position.x + move.x * step
  local z = position.z - move.y * step
  -- Sliding along walls: each axis moves on its own when it may.
  if Walkable(x, position.z) then
    position.x = x
  end
  if Walkable(position.x, z) then
    position.z = z
  end
end
