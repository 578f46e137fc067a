-- Stands in for the sample's debug script: lets the sample's "Level" state
-- run with its particle effects, deletes them all at frame 91 (so that the
-- frames before and after differ by the particles alone) and quits.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local graphics = Space.Level.Graphics
    local count = 0
    for id = 1, 64 do
      if graphics:GetParticleSystem(id) then count = count + 1 end
    end
    print("check particle systems " .. count)
  end
  if DebugFrames == 91 then
    Space.Level.Graphics:DestroyParicles()
  end
  if DebugFrames >= 96 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
