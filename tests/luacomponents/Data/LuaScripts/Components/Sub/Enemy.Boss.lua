--[[!
int Health 10
]]
