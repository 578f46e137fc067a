-- No work for this system in the start-up test.
function Update(dt) end
