--[[!
int Count 3
]]
-- A second type with an "Update" of its own.
function Update(dt)
  this.Count = this.Count + 10
  return "Counter"
end
RegisterFunction("Update")
