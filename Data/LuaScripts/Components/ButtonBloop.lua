--[[!
int Clicks 0
]]
-- ButtonBloop.lua: every button adds this component to its object.  It
-- counts the button's clicks and prints each one.

function Initialize()
  if owner and owner.Space then
    owner.Space:RegisterEvent("ButtonMouseReleaseSelf")
  end
end

function ButtonMouseReleaseSelfEvent(event)
  this.Clicks = this.Clicks + 1
  print("ButtonBloop: " .. owner:GetName() .. " clicked by player " .. event.PlayerIndex ..
        " (" .. this.Clicks .. " clicks)")
end
