-- Data members read and written from scripts.  The test sets `probe`,
-- `other` (two Probes) and `child` (a ProbeChild).

-- numbers, booleans, characters and strings are values
eq(probe.Speed, 1.5, "float member")
probe.Speed = "2.25"
eq(probe.Speed, 2.25, "float member from a numeric string")
fails(function() probe.Speed = "fast" end, "number expected, got string", "float member from a word")
eq(probe.Count, -3, "int member")
eq(probe.Id, -1, "unsigned member 2^32-1 reads as -1")
probe.Id = -2
eq(probe.Flag, false, "bool member")
probe.Flag = 0
eq(probe.Flag, true, "bool member set from 0")
eq(probe.Ratio, 0.25, "double member")
eq(probe.Letter, "q", "char member is a one-character string")
probe.Letter = "xyz"
eq(probe.Letter, "x", "char member keeps the first character")
eq(probe.Byte, 200, "unsigned char member")
probe.Byte = 300
eq(probe.Byte, 44, "unsigned char member keeps the low bits")
eq(probe.Small, -5, "short member")

-- a string member reads as its text
eq(type(probe.Name), "string", "string member type")
eq(probe.Name, "probe", "string member text")
probe.Name = "new\0name"
eq(probe.Name, "new\0name", "string member with a zero byte kept whole")
eq(#probe.Name, 8, "string member with its length")
probe.Name = 42
eq(probe.Name, "42", "string member from a number")

-- a class-typed member is a reference into its object
local velocity = probe.Velocity
eq(classof(velocity), "Vector3D", "class member class")
velocity.x = 10
eq(probe.Velocity.x, 10, "setting x through the member changes the object")
probe.Velocity = Vector3D(4, 5, 6)
eq(velocity.y, 5, "a reference taken earlier sees the new value")
fails(function() probe.Velocity = nil end, "nil passed to reference", "nil into a class member")
fails(function() probe.Velocity = probe end, "Vector3D expected, got Probe", "wrong class into a class member")
fails(function() probe.Velocity = {1, 2, 3} end, "Vector3D expected, got table", "table into a class member")

-- enumeration members are values of the enumeration's class
eq(classof(probe.Mode), "ProbeModeEnum", "enumeration member class")
eq(Value(probe.Mode), 1, "enumeration member value")
probe.Mode = ProbeMode.Auto
eq(Value(probe.Mode), 2, "enumeration member set from a static value")
probe.Mode = 0
eq(Value(probe.Mode), 0, "enumeration member set from a number")

-- pointer members
eq(probe.Next, nil, "null pointer member")
probe.Next = child
eq(probe.Next.Speed, 1.5, "pointer member to a derived object")
eq(probe.Next.Extra, nil, "the pointer member is seen as its declared class")
fails(function() probe.Next = Vector3D() end, "Probe expected, got Vector3D", "wrong class into a pointer member")
probe.Next = nil
eq(probe.Next, nil, "pointer member set to nil")

-- a read-only member has no setter
eq(probe.Fixed, 9, "read-only member reads")
fails(function() probe.Fixed = 1 end, "no member named 'Fixed'", "read-only member")

-- a derived object has the members of its base
eq(child.Speed, 1.5, "base member through a derived object")
child.Extra = 8
eq(child.Extra, 8, "own member of a derived object")
