--[[!
int Uses 0
]]
-- Keeps the object in the global Kept (set by a test) and asks its name on
-- every logic update, as a guard keeps its target.
function Initialize()
  if owner and owner.Space then
    owner.Space:RegisterEvent("LogicUpdate")
  end
end

function LogicUpdateEvent(event)
  if _G.Kept then
    this.Uses = this.Uses + 1
    _G.KeptName = _G.Kept:GetName()
  end
  -- Keeps the event too, which ends with the update that sent it.
  _G.LastUpdate = event
  _G.LastDt = event.Dt
end
