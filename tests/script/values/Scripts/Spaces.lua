-- The spaces from scripts: the read-only static properties of Space and the
-- methods of a space.  The test sets `object`, a GameObject of no space.

eq(classof(Space.Level), "Space", "Space.Level is a space")
eq(classof(Space.HUD), "Space", "Space.HUD is a space")
eq(classof(Space.Menu), "Space", "Space.Menu is a space")
fails(function() Space.Level = 1 end, "'Level' is read-only", "Space.Level is read-only")
fails(function() Space.Menu = Space.Level end, "'Menu' is read-only", "Space.Menu is read-only")

local level = Space.Level
eq(level:IsPaused(), false, "a space starts running")
level:SetPause(1)
eq(level:IsPaused(), true, "SetPause takes any true value")
level:SetPause(nil)
eq(level:IsPaused(), false, "SetPause(nil) is false")
eq(level:GetGameObject(12345), nil, "no object of that id")
eq(object.Space, nil, "an object of no space")
fails(function() level.SetPause(object, true) end, "Space expected, got GameObject", "wrong receiver")
