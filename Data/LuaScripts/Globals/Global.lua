-- Global.lua: runs once when scripting starts, in the global environment.
-- Helpers every script can use live here.

-- Lua component variables: true when components a and b hold the same value
-- of the variable.  Values of engine classes compare with their own "==".
function CompareProperties(a, b, name)
  return a[name] == b[name]
end

-- Lua component variables: gives the target component the source's value of
-- the variable (an archetype's change reaching the objects made from it).
function SetProperty(target, source, name)
  target[name] = source[name]
end

-- Clamps a number into [low, high].
function Clamp(value, low, high)
  if value < low then return low end
  if value > high then return high end
  return value
end

-- A console line marked as written by a script.
function Trace(...)
  print("[script] ", ...)
end

-- The world size of one cell of a room along X and Z (its GridSize).
function RoomCellSize(room)
  local size = room.GridSize
  if not size or size.x <= 0 or size.y <= 0 then
    return 1, 1
  end
  return size.x, size.y
end

-- The tile under a world position: the room's own lookups count in unit
-- cells, the built room is scaled by its cell size (`gx`, `gz`, read from
-- the room when not given).
function RoomTileAt(room, x, z, gx, gz)
  if not gx then
    gx, gz = RoomCellSize(room)
  end
  return room:FloorTypeFromPos(x / gx, z / gz)
end

-- The world position of the middle of cell (column, row) of a room, both
-- counted from 1 as Lua tables are.  Reading RoomVec copies the whole grid
-- into new tables, so a caller that walks the cells reads it once and passes
-- it as `rows` (with the cell size as `gx`, `gz`); without them they are
-- read here.
function RoomCellCentre(room, column, row, rows, gx, gz)
  rows = rows or room.RoomFloor.RoomVec
  if not gx then
    gx, gz = RoomCellSize(room)
  end
  return (column - 1 - #rows[1] / 2) * gx, (row - 1 - #rows / 2) * gz
end

-- Places a room camera so that the whole grid of the room and the walls
-- around it stay in view whatever the room's size and cell size: it looks
-- from the south, 86 degrees down (steep enough that the walls, ten units
-- high, hide none of the floor of a small room), with the vertical field of
-- view of 45 degrees and the narrowest window 4:3.
function FitRoomCamera(camera, room)
  local rows = room.RoomFloor.RoomVec
  local gx, gz = RoomCellSize(room)
  local width = (#rows[1] + 1) * gx
  local depth = (#rows + 1) * gz
  local tanHalf = math.tan(math.rad(22.5))
  local view = { y = -0.997564, z = -0.069756 }
  -- The grid fits at the height of the wall tops, 10 units over the floor.
  local distance = math.max(depth, width * 3 / 4) * 1.05 / (2 * tanHalf) + 11
  camera.Camera.ViewVector = Vector3D(0, view.y, view.z)
  camera.Transform.Position = Point3D(0, -view.y * distance, -view.z * distance)
end
