-- Overload groups.  The test sets `probe` and `child`.

eq(probe:Describe("x"), "text x", "string candidate (the group replaces the plain method)")
eq(probe:Describe(5), "text 5", "a number fits a string parameter")
eq(probe:Describe(1, "2"), "numbers 3", "a numeric string fits a number parameter")
eq(probe:Describe(Vector3D(1, 2, 3)), "vector", "object candidate")
eq(probe:Describe(probe), "probe", "pointer candidate")
fails(function() probe:Describe(child) end, "no overload of 'Probe.Describe'", "a derived object fits no candidate")
fails(function() probe:Describe() end, "no overload of 'Probe.Describe'", "too few arguments")
fails(function() probe:Describe(1, 2, 3) end, "no overload of 'Probe.Describe'", "too many arguments")
fails(function() probe:Describe("a", nil) end, "no overload of 'Probe.Describe'", "an explicit nil counts")
fails(function() probe:Describe(nil) end, "no overload of 'Probe.Describe'", "nil is no object")
fails(function() probe.Describe(Vector3D(), "x") end, "Probe expected, got Vector3D", "wrong receiver")

-- the operators of the math types
local a, b = Point2D(3, 4), Point2D(1, 1)
local difference = a - b
eq(classof(difference), "Vector2D", "Point2D - Point2D")
eq(difference.x, 2, "Point2D - Point2D x")
local moved = a - Vector2D(1, 2)
eq(classof(moved), "Point2D", "Point2D - Vector2D")
eq(moved.y, 2, "Point2D - Vector2D y")
fails(function() return a - 5 end, "no overload of 'Point2D.__sub'", "Point2D - number")

eq(classof(Point3D(1, 1, 1) - Point3D(0, 0, 0)), "Vector3D", "Point3D - Point3D")
eq(classof(Point3D(1, 1, 1) - Vector3D(0, 0, 0)), "Point3D", "Point3D - Vector3D")
eq(classof(Point3D(1, 1, 1) + Vector3D(1, 0, 0)), "Point3D", "Point3D + Vector3D")
eq((Point3D(1, 1, 1) + Vector3D(1, 0, 0)).x, 2, "Point3D + Vector3D x")

local turn = Quaternion(Vector3D(0, 1, 0), 90)
eq(classof(turn * Quaternion()), "Quaternion", "Quaternion * Quaternion")
local turned = turn * Vector3D(1, 0, 0)
eq(classof(turned), "Vector3D", "Quaternion * Vector3D")
eq(classof(turn * Point3D(1, 0, 0)), "Point3D", "Quaternion * Point3D")
fails(function() return turn * 2 end, "no overload of 'Quaternion.__mul'", "Quaternion * number")

-- plain operators
local sum = Vector3D(1, 2, 3) + Vector3D(1, 1, 1)
eq(classof(sum), "Vector3D", "Vector3D + Vector3D")
eq(sum.z, 4, "Vector3D + Vector3D z")
eq((Vector3D(1, 2, 3) * 2).y, 4, "Vector3D * number")
eq(Vector3D(1, 2, 3) == Vector3D(1, 2, 3), true, "Vector3D == Vector3D")
eq((-Quaternion(1, 2, 3, 4)).x, -1, "unary minus")
fails(function() return 2 * Vector3D(1, 2, 3) end, "Vector3D expected, got number", "number * Vector3D")
