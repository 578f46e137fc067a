--[[!
float Speed 1
]]
function Initialize()
  Record("Reloaded v1")
end

function PostInitialize()
  Record("Reloaded post v1")
end
