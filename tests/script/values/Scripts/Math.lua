-- The math types from scripts: constructors, members, methods, operators.

local v = Vector3D(3, 4, 0)
eq(v:Length(), 5, "Vector3D Length")
eq(v:LengthSquare(), 25, "Vector3D LengthSquare")
local normal = v:Normalize()
eq(rawequal(normal, v), false, "a reference result is a new handle")
normal.z = 7
eq(v.z, 7, "Normalize returns the vector itself")
eq(Vector3D(1, 0, 0):CrossProduct(Vector3D(0, 1, 0)).z, 1, "CrossProduct")
eq(Vector3D(1, 2, 3):DotProduct(Vector3D(1, 1, 1)), 6, "DotProduct")
eq(classof(Vector3D(1, 2, 3):ToPoint()), "Point3D", "ToPoint")
eq(string.sub(Vector3D(1, 2, 3):Print(), 1, 9), "Vector3D(", "Print")
local target = Vector3D()
target:assign(Vector3D(1, 1, 1))
eq(target.y, 1, "operator= as assign")
eq(Vector3D(1, 2, 3) < Vector3D(2, 3, 4), true, "operator<")
eq(Vector3D(1, 2, 3) <= Vector3D(1, 2, 3), true, "operator<=")
eq((Vector3D(2, 4, 6) / 2).z, 3, "operator/")
v:Zero()
eq(v.x, 0, "Zero")

local p = Point3D(1, 2, 2)
eq(p:Distance(Point3D(1, 2, 0)), 2, "Point3D Distance")
eq(classof(p:ToVector()), "Vector3D", "Point3D ToVector")
eq(Point2D(0, 0):Distance(Point2D(3, 4)), 5, "Point2D Distance")
eq(Vector2D(3, 4):Length(), 5, "Vector2D Length")
eq(Vector4D(1, 2, 3, 4).w, 4, "Vector4D w")
eq(Point4D(1, 2, 3, 4):ToVector().z, 3, "Point4D ToVector")

local c = Color(255, 0, 0, 255)
near(c.r, 255, "Color r in 0..255 units")
c.g = 51
near(c.g, 51, "Color g set")
eq(classof(c + Color(0, 0, 255, 0)), "Color", "Color +")

local q = Quaternion.CreateFromEuler(0, 90, 0)
near(q:GetEulerAngles().y, 90, "Quaternion from Euler angles")
near(q:Length(), 1, "Quaternion Length")
local turned = q * Vector3D(1, 0, 0)
near(turned.z, -1, "Quaternion turns a vector")
eq(classof(Quaternion.CreateFromVectors(Vector3D(1, 0, 0), Vector3D(0, 1, 0))), "Quaternion",
   "CreateFromVectors")
