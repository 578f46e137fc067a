-- An idle script system.
function Update(dt) end
