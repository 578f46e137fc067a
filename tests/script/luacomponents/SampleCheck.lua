-- Stands in for the sample's "Level" game state: a Guard patrols, and the
-- sample script systems do their work.  Prints "check" lines, then quits.
local frames = 0
local guard
local startX
local turns = 0
local actionRan = false

function Initialize()
  guard = Space.Level:CreateObject(Archetype.Find("Guard"))
  startX = guard.Transform.Position.x
  this:RegisterEvent("PatrolTurned")
  Space.Level.Actions.After(0.25, function() actionRan = true end)
end

function PatrolTurnedEvent(event)
  turns = turns + 1
  print(string.format("check turned at %d after %d", math.floor(event.where.x + 0.5),
                      math.floor(event.where.x - startX + 0.5)))
  print("check travelled reset " .. tostring(guard.Patrol:Travelled() == 0))
end

function Update(dt)
  frames = frames + 1
  if turns > 0 or frames >= 5000 then
    print("check moved " .. tostring(guard.Transform.Position.x > startX))
    print("check action ran " .. tostring(actionRan))
    print("check frames counted " .. tostring(Space.Level.MassiveUpdate.Frames > 0))
    print("check pausing " .. tostring(Space.Level.Animations.Running))
    GameStateManager.Next = GameStateManager.Quit
  end
end
