--[[!
Dependency Transform
float Speed 1.5
Vector3D Direction { 1 0 0 }
float Range 4
float TurnPause 0.5
]]
-- Patrol.lua: walks its object back and forth along Direction, Speed units a
-- second, and turns round after Range units.  At each turn it stands still
-- for TurnPause seconds (an animation of the "Animations" script system) and
-- tells everyone with the script event "PatrolTurned" (game states and the
-- handlers of every space).

local travelled = 0
local paused = false

function Initialize()
  travelled = 0
  paused = false
  if owner and owner.Space then
    owner.Space:RegisterEvent("LogicUpdate")
  end
end

local function Turn()
  local d = this.Direction
  this.Direction = Vector3D(-d.x, -d.y, -d.z)
  travelled = 0

  local animations = Space.Level.Animations
  if this.TurnPause > 0 and animations and animations.Play then
    paused = true
    local wait = this.TurnPause
    animations.Play(function(dt)
      while wait > 0 do
        wait = wait - dt
        dt = coroutine.yield()
      end
      paused = false
    end)
  end

  local turned = ScriptEvent()
  turned.object = owner:GetId()
  turned.where = Value(owner.Transform.Position)
  Manager.BroadcastEvent("PatrolTurned", turned)
end

function LogicUpdateEvent(event)
  if paused or not owner then
    return
  end
  local step = this.Speed * event.Dt
  local position = owner.Transform.Position
  local d = this.Direction
  position.x = position.x + d.x * step
  position.y = position.y + d.y * step
  position.z = position.z + d.z * step
  travelled = travelled + step
  if travelled >= this.Range then
    Turn()
  end
end

-- How far the object has gone since its last turn (a method of the component).
function Travelled()
  return travelled
end
RegisterFunction("Travelled")
