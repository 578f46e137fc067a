--[[!
Dependency PhysicsBody
int Bounces 0
]]
-- Bouncer.lua: counts the bounces of its object (contacts from below that
-- throw it up again faster than 1 unit a second) and prints each one.

function Initialize()
  if owner and owner.Space then
    owner.Space:RegisterEvent("Collision")
  end
end

function CollisionEvent(event)
  local body = owner.PhysicsBody
  if event.Normal.y < -0.5 and body.Velocity.y > 1 then
    this.Bounces = this.Bounces + 1
    print("Bouncer: object " .. owner:GetId() .. " bounced off object " .. event.Id ..
          " (" .. this.Bounces .. " bounces)")
  end
end
