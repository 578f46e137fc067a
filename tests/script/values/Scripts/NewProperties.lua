-- Names that scripts give objects, and properties whose functions move their
-- values themselves.  The test sets `bag` (a Bag, whose "Held" field the
-- test gave it, and whose Friend is `probe`) and `sealed` (a SealedBag).

bag.Color = 3
eq(bag.Color, 3, "a name the script gave the object")
eq(bag.Missing, nil, "a name nobody gave")
eq(bag.Weight, 2, "a data member is still found")
bag.Weight = 5
eq(bag.Color + bag.Weight, 8, "a data member is still written")
eq(bag.Held, 7, "a name given from native code")
fails(function() bag.Text = "words" end, "number expected, got string", "the handler's own check")

eq(bag.Counter, 0, "raw property getter")
bag.Counter = 12
eq(bag.Counter, 12, "raw property setter")
eq(bag.Friend.Speed, 1.5, "function-object property")
-- a property without setter: the assignment goes to the class's handler
fails(function() bag.Friend = probe end, "number expected, got userdata", "no setter: the handler takes it")

-- a script part at offset 0 installs no handlers
fails(function() sealed.Anything = 1 end, "no member named 'Anything'", "no handler at offset 0")
eq(sealed.Anything, nil, "no handler at offset 0 for reads")
