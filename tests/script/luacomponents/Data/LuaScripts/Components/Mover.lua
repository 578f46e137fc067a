--[[!
Dependency Transform
float Speed 2.5
Vector3D Direction { 1 0 0 }
string Label "mover"
int Steps 0
]]
-- A component that moves its object: records its life cycle in Events.

-- Kept for the test of a registration outside any component script.
_G.RegisterFunctionOutside = RegisterFunction

function Initialize()
  Record("Initialize " .. this.Label)
  if owner then
    -- The object's property of this type gives this very component.
    _G.SeenSpeed = owner.Mover.Speed
  end
  if owner and owner.Space then
    owner.Space:RegisterEvent("Hit")
  end
end

function PostInitialize()
  Record("PostInitialize " .. this.Label)
end

function Destroy()
  Record("Destroy " .. this.Label)
end

function Update(dt)
  this.Steps = this.Steps + 1
  return "Mover"
end

function Step(n)
  this.Steps = this.Steps + n
  return this.Steps, this.Label
end

-- Declared but never registered: as a method it gives no results.
function Unregistered()
  return "never"
end

function HitEvent(event)
  event.hits = (event.hits or 0) + 1
  event.last = this.Label
end

RegisterFunction("Early")
function Early()
  return "too late"
end

RegisterFunction("Step")
RegisterFunction("Update")
