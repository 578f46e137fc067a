--[[!
Dependency PhysicsBody
int Bounces 0
]]
-- Bouncer.lua: counts the solid contacts of its object and says so on the
-- first one of each landing (a contact that reverses a fall).

function Initialize()
  if owner and owner.Space then
    owner.Space:RegisterEvent("Collision")
  end
end

function CollisionEvent(event)
  local body = owner.PhysicsBody
  if event.Normal.y < -0.5 and body.Velocity.y > 0 then
    this.Bounces = this.Bounces + 1
    print("Bouncer: object " .. owner:GetId() .. " bounced off object " .. event.Id ..
          " (" .. this.Bounces .. " bounces)")
  end
end
