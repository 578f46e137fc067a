-- Standard containers.  The test sets `probe` and `other` (two Probes).

-- vectors by value are new tables
local list = probe.List
eq(type(list), "table", "vector property")
eq(getmetatable(list), nil, "vector table has no metatable")
eq(#list, 3, "vector property length")
eq(list[1], 4, "vector property first element")
list[1] = 99
eq(probe.List[1], 4, "changing the table leaves the vector alone")
local grid = probe:Nested()
eq(#grid, 2, "vector of vectors")
eq(grid[1][2], 2, "inner vector element")
eq(#grid[2], 0, "empty inner vector")

-- container members are references with __copy and assign
local numbers = probe.Numbers
eq(type(numbers), "userdata", "vector member is a reference")
local copy = numbers:__copy()
eq(type(copy), "table", "__copy of a vector gives a table")
eq(copy[3], 6, "__copy element")
eq(#probe.Words:__copy(), 2, "vector of strings")
eq(probe.Words:__copy()[2], "tw\0o", "string element with a zero byte kept whole")
eq(probe.Weights:__copy()[1], 0.5, "vector of floats")
local points = probe.Points:__copy()
eq(classof(points[1]), "Point2D", "vector of points")
points[1].x = 50
eq(probe.Points:__copy()[1].x, 1, "a point of the copy is independent")
eq(numbers.anything, nil, "a reference has no other fields")

numbers:assign(other.Numbers)
eq(#probe.Numbers:__copy(), 1, "assign from another object's member")
probe.Numbers = other.Numbers
probe.Grid = other.Grid

-- tables are no containers
fails(function() probe.Numbers = {1, 2, 3} end, "vector expected, got table", "table into a vector member")
fails(function() numbers:assign({1}) end, "vector expected, got table", "table into assign")
fails(function() probe.Table = {a = 1} end, "map expected, got table", "table into a map member")
fails(function() probe.Numbers = nil end, "nil passed to reference", "nil into a vector member")
fails(function() probe.Pair = probe.Table end, "pair expected, got userdata", "map into a pair member")

-- the other containers are opaque values
local map = probe:TableCopy()
eq(type(map), "userdata", "map result")
fails(function() return map.a end, "attempt to index", "a map value has no fields")
probe.Table = map
eq(type(probe.Table:__copy()), "userdata", "__copy of a map")
other.Table = probe.Table
other.Pair = probe.Pair
