-- Member references made by the property-reference closures of data members.
-- The test sets `probe` and the function `memberref(object, name)`, which
-- calls the closure of the member `name` of the object's class.

local velocity = memberref(probe, "Velocity")
local copy = velocity:__copy()
eq(classof(copy), "Vector3D", "__copy of a class member")
copy.x = 99
eq(probe.Velocity.x, 1, "changing the copy leaves the member alone")
velocity:assign(Vector3D(7, 8, 9))
eq(probe.Velocity.y, 8, "assign writes the member")
eq(velocity:__copy().z, 9, "__copy sees the new value")
eq(velocity.x, nil, "a reference has no fields of the member's class")

-- two references of one member see each other's writes
local first, second = memberref(probe, "Speed"), memberref(probe, "Speed")
first:assign(4.5)
eq(second:__copy(), 4.5, "two references of one member")
fails(function() first:assign("fast") end, "number expected, got string", "wrong kind into assign")

-- a read-only member cannot be assigned, but its reference writes it
memberref(probe, "Fixed"):assign(3)
eq(probe.Fixed, 3, "assign through the reference of a read-only member")

eq(memberref(probe, "Name"):__copy(), "probe", "__copy of a string member")
memberref(probe, "Name"):assign("renamed")
eq(probe.Name, "renamed", "assign of a string member")
eq(memberref(probe, "Flag"):__copy(), false, "__copy of a bool member")
memberref(probe, "Flag"):assign(nil)
eq(Value(memberref(probe, "Mode"):__copy()), 1, "__copy of an enumeration member")
eq(memberref(probe, "Numbers"):__copy()[2], 5, "__copy of a vector member")

-- the reference functions refuse anything but their own kind of reference
local assignSpeed = getmetatable(memberref(probe, "Speed")).assign
fails(function() assignSpeed(probe, 1) end, "member reference expected", "assign on an object")
fails(function() assignSpeed(velocity, 1) end, "member reference expected", "assign on another member type")
