--[[!
int Fragile 1
int Silent 2
int Plain 3
]]
