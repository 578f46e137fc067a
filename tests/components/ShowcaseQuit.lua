-- Stands in for the sample's debug script: lets the sample's "Level" state
-- run its showcase for a few frames, reports the showcase's lights and
-- meshes as "check" lines, and quits.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local lights = 0
    local meshes = 0
    for _, name in ipairs({"ShowcaseSun", "ShowcaseEmber", "ShowcaseSpot"}) do
      if Archetype.Find(name) ~= 0 then lights = lights + 1 end
    end
    for _, name in ipairs({"ShowcaseFloor", "ShowcaseCrate", "ShowcasePyramid", "ShowcaseGem",
                           "ShowcaseOrb"}) do
      if Archetype.Find(name) ~= 0 then meshes = meshes + 1 end
    end
    print("check showcase " .. meshes .. " meshes " .. lights .. " lights")
  end
  if DebugFrames >= 40 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
