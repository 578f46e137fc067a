-- Arguments and results of bound functions.  The test sets the globals
-- `probe` (a Probe) and `child` (a ProbeChild).

-- bool parameters: only nil and false are false
eq(probe:TakeBool(false), false, "bool from false")
eq(probe:TakeBool(nil), false, "bool from nil")
eq(probe:TakeBool(0), true, "bool from 0")
eq(probe:TakeBool(""), true, "bool from the empty string")
eq(probe:TakeBool("false"), true, "bool from a string")

-- numbers and strings convert by Lua's own rules
eq(probe:TakeInt("12"), 12, "int from the string 12")
eq(probe:TakeNumber("2.5"), 2.5, "float from a numeric string")
eq(probe:TakeString(12), "12|2", "string from the number 12")
eq(probe:TakeIntRef(2.9), 2, "int const& from 2.9")
eq(probe:TakeIntRef(-2.9), -2, "int const& from -2.9")
-- (Lua does not count the object of a method call in its argument errors)
fails(function() probe:TakeInt("twelve") end, "bad argument #1 to 'TakeInt'", "int from a word")
fails(function() probe:TakeString({}) end, "bad argument #1 to 'TakeString'", "string from a table")
fails(function() probe:Sum("x", "y") end, "bad argument #2 to 'Sum'", "the last bad argument is reported")

-- a zero byte is a character of a string like any other, both ways
eq(probe:TakeString("ab\0cd"), "ab\0cd|5", "string argument with a zero byte kept whole")
eq(probe:WithZero(), "ab\0cd", "string result with a zero byte kept whole")
eq(#probe:WithZero(), 5, "string result with its length")

-- unsigned values keep their bits
eq(probe:MaxUnsigned(), -1, "2^32-1 arrives as -1")
eq(probe:EchoUnsigned(-1), -1, "-1 goes back as 2^32-1")
eq(probe:EchoUnsigned(4294967294), -2, "2^32-2 given as a number")

-- pointers and character pointers accept nil; references do not
eq(probe:IsNullProbe(nil), true, "nil pointer")
eq(probe:IsNullProbe(probe), false, "object pointer")
eq(probe:IsNullProbe(child), false, "derived object where the base is expected")
eq(probe:IsNullText(nil), true, "nil char pointer")
eq(probe:IsNullText("x"), false, "char pointer")
fails(function() probe:VectorLength(nil) end, "nil passed to reference", "nil reference")
near(probe:VectorLength(Vector3D(3, 4, 0)), 5, "reference argument")

-- an argument of the wrong class is an error, never a stray object
fails(function() probe:VectorLength(probe) end, "Vector3D expected, got Probe", "wrong class by reference")
fails(function() probe:IsNullProbe(Vector3D(1, 2, 3)) end, "Probe expected, got Vector3D", "wrong class by pointer")
fails(function() probe:VectorLength(5) end, "Vector3D expected, got number", "number for an object")
fails(function() probe.TakeInt(Vector3D(1, 2, 3), 1) end, "Probe expected, got Vector3D", "wrong receiver")
fails(function() probe.TakeInt(nil, 1) end, "nil passed to reference", "nil receiver")

-- results by value are copies, results by reference the object itself
local made = probe:MakeVector()
made.x = 100
eq(probe.Velocity.x, 1, "a value result is a copy")
probe:Self().Speed = 7
eq(probe.Speed, 7, "a reference result is the object")

-- a vector of pointers: a table with a hole for the null element
local neighbours = probe:Neighbours()
eq(type(neighbours), "table", "vector of pointers")
eq(neighbours[1].Speed, 7, "first element")
eq(neighbours[2], nil, "null element")
eq(neighbours[3].Speed, 7, "third element")

-- static functions and properties
eq(Probe.Twice(4), 8, "static function")
eq(Probe.Limit, 10, "static property")
fails(function() Probe.Limit = 3 end, "'Limit' is read-only", "read-only static property")
Probe.Level = 5
eq(Probe.Level, 5, "writable static property")

-- a raw method gets the state and says how many results it left
eq(probe:Raw(1, 2, 3), 3, "raw method")

-- entries without the expose mark are not bound
eq(probe.Unexposed, nil, "unexposed method")
eq(probe.Hidden, nil, "unexposed member")

-- a read-only view finds constant methods only
local tint = probe.Tint
eq(classof(tint), "const Color", "a const& result is a read-only view")
eq(tint:IsNAN(), false, "constant method on a read-only view")
eq(tint.Zero, nil, "no modifying method on a read-only view")
