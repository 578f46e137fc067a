--[[!
int A 1
int B 2
]]
