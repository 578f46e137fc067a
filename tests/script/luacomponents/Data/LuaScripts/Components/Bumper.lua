--[[!
Dependency PhysicsBody
]]
-- Records the contact events its object receives in the global Bumps.

function Initialize()
  owner.Space:RegisterEvent("Collision")
  owner.Space:RegisterEvent("DiffGroupCollision")
end

local function Note(kind, event)
  Bumps = Bumps or {}
  local n = event.Normal
  Bumps[#Bumps + 1] = string.format("%s %d->%d (%g %g %g)", kind, owner:GetId(), event.Id, n.x, n.y, n.z)
end

function CollisionEvent(event)
  Note("Collision", event)
end

function DiffGroupCollisionEvent(event)
  Note("DiffGroupCollision", event)
end
