-- Counts its frames on the system object itself.
function Initialize()
  this.counter = 1
end

function Update(dt)
  this.counter = this.counter + 1
end
