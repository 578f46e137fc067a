--[[!
int B 5
]]
