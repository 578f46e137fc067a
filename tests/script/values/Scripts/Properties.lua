-- Properties reached through getter and setter functions.  The test sets `probe`.

-- a class-typed property reads as a copy
local direction = probe.Direction
eq(classof(direction), "Vector3D", "class property class")
direction.x = 50
eq(probe.Direction.x, 0, "changing the copy leaves the object alone")
probe.Direction = Vector3D(1, 2, 3)
eq(probe.Direction.y, 2, "class property set")
fails(function() probe.Direction = nil end, "nil passed to reference", "nil into a class property")
fails(function() probe.Direction = 3 end, "Vector3D expected, got number", "number into a class property")

-- a const& result is a read-only view: getters, no setters
local tint = probe.Tint
eq(classof(tint), "const Color", "const& property class")
near(tint.r, 51, "getter through a read-only view")
fails(function() tint.r = 1 end, "no member named 'r'", "setter through a read-only view")
fails(function() probe.Tint = Color() end, "no member named 'Tint'", "property without setter")

-- unsigned and bool properties
eq(probe.Big, 3000000000 - 4294967296, "unsigned property above 2^31 reads negative")
probe.Big = probe.Big
eq(probe.On, true, "bool property")
probe.On = nil
eq(probe.On, false, "bool property from nil")
probe.On = ""
eq(probe.On, true, "bool property from the empty string")

-- enumeration property
eq(classof(probe.ModeValue), "ProbeModeEnum", "enumeration property class")
probe.ModeValue = ProbeMode.Off
eq(Value(probe.ModeValue), 0, "enumeration property set")

