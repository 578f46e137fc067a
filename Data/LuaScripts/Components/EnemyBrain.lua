--[[!
Dependency Transform
Dependency EnemyTargetClosestPlayer_
float Speed 3.5
float Health 100
float MaxHealth 100
float Reach 1.6
float Hit 25
]]
-- EnemyBrain.lua: an enemy's mind.  Its EnemyTargetClosestPlayer_ tells it
-- every logic frame where the nearest player is ("TargetFound"); a
-- FuzzySystem weighs the distance to it and the enemy's own health into an
-- urge between 0 (flee) and 1 (chase).  Within Reach it hurts the player
-- (Hit a second) and is hurt itself; a hurt enemy flees and heals.

local fuzzy = nil
local dt = 0
local urge = 1
-- The patrol's speed while it is held (nil while it walks).
local patrolSpeed = nil

local function BuildRules()
  local rules = FuzzySystem()
  local near = rules:CreateTriangle(0, 0, 10)
  local far = rules:CreateTriangle(4, 40, 40)
  local weak = rules:CreateTriangle(0, 0, 0.5)
  local strong = rules:CreateTriangle(0.3, 1, 1)
  local always = rules:CreateTrapezoid(-1, -1, 2, 2)
  local flee = rules:CreateTriangle(0, 0, 0.5)
  local chase = rules:CreateTriangle(0.5, 1, 1)
  rules:AddRule(near, weak, always, flee)
  rules:AddRule(far, weak, always, flee)
  rules:AddRule(near, strong, always, chase)
  rules:AddRule(far, strong, always, chase)
  return rules
end

function Initialize()
  -- A box in the editor's "Debug Info" window draws each enemy's way to its target.
  DebugWindow.RegisterCheckbox(false, "ShowEnemyPaths")
  fuzzy = BuildRules()
  patrolSpeed = nil
  dt = 0
  urge = 1
  if owner and owner.Space then
    owner.Space:RegisterEvent("LogicUpdate")
    owner.Space:RegisterEvent("TargetFound")
  end
end

function LogicUpdateEvent(event)
  dt = event.Dt
  -- Heals slowly while away from the fight.
  this.Health = math.min(this.MaxHealth, this.Health + 4 * dt)
end

-- The urge (0 flee, 1 chase) of the last frame.
function Urge()
  return urge
end
RegisterFunction("Urge")

-- A patrolling enemy stops patrolling while it has a target and walks on
-- once it has none.
local function HoldPatrol(hold)
  local patrol = owner.Patrol
  if not patrol then
    return
  end
  if hold and patrolSpeed == nil then
    patrolSpeed = patrol.Speed
    patrol.Speed = 0
  elseif not hold and patrolSpeed ~= nil then
    patrol.Speed = patrolSpeed
    patrolSpeed = nil
  end
end

-- Enemies keep to the floor (and the invisible floor) of the room.
local function Walkable(room, x, z)
  local tile = RoomTileAt(room, x, z)
  return tile == 1 or tile == 3
end

function TargetFoundEvent(event)
  if not owner or not fuzzy then
    return
  end
  HoldPatrol(event.TargetId ~= 0)
  if event.TargetId == 0 then
    return
  end
  local distance = math.sqrt(event.DistanceSq)
  if DebugWindow.GetCheckbox("ShowEnemyPaths") then
    local from = owner.Transform.Position
    local to = Point3D(from.x + event.Direction.x * distance, from.y, from.z + event.Direction.z * distance)
    local colour = Color(255, 100, 50, 255)
    DebugDraw.AddLine(from, to, "Editor", colour, colour)
  end
  urge = fuzzy:Evaluate(distance, this.Health / this.MaxHealth, 0)
  local sign = urge >= 0.5 and 1 or -1
  local direction = event.Direction
  local position = owner.Transform.Position
  if distance > this.Reach * 0.5 or sign < 0 then
    local step = sign * this.Speed * dt
    local room = RoomManager.GetCurrentRoom()
    local x = position.x + direction.x * step
    local z = position.z + direction.z * step
    if not room or Walkable(room, x, position.z) then
      position.x = x
    end
    if not room or Walkable(room, position.x, z) then
      position.z = z
    end
  end
  if distance <= this.Reach then
    this.Health = math.max(0, this.Health - this.Hit * 1.5 * dt)
    local player = owner.Space:GetGameObject(event.TargetId)
    if player and player.PlayerControl then
      player.PlayerControl.Damage = player.PlayerControl.Damage + this.Hit * dt
    end
  end
end
