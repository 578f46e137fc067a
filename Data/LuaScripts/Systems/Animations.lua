-- Animations.lua: runs animations written as plain functions, a piece per
-- frame.  Any script starts one with
--   Space.Level.Animations.Play(function(dt) ... dt = coroutine.yield() ... end)
-- Each frame the function runs until it yields; it gets the frame time as its
-- argument and as the result of every yield.  It ends when it returns (or fails).
local running = {}

function Initialize()
  running = {}
  this.Play = function(animation)
    local co = MakeCoroutine(animation)
    co.loop = false
    table.insert(running, co)
  end
  this.Running = 0
end

function Update(dt)
  local still = {}
  for _, co in ipairs(running) do
    if co:resume(dt) == 1 then
      table.insert(still, co)
    end
  end
  running = still
  this.Running = #running
end
