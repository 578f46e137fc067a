-- Actions.lua: delayed actions for every script.  Any script queues one with
--   Space.Level.Actions.After(seconds, function() ... end)
-- and the system calls it once that much game time has passed.
local pending = {}
local now = 0

function Initialize()
  pending = {}
  now = 0
  this.After = function(seconds, action)
    table.insert(pending, { at = now + seconds, action = action })
  end
  this.Pending = 0
end

function Update(dt)
  now = now + dt
  local due = {}
  local kept = {}
  for _, entry in ipairs(pending) do
    if entry.at <= now then
      table.insert(due, entry)
    else
      table.insert(kept, entry)
    end
  end
  pending = kept
  this.Pending = #pending
  -- Actions may queue new ones; they run in a later frame.
  for _, entry in ipairs(due) do
    entry.action()
  end
end
