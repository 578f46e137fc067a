--[[!
int Amount 1
float Other 2
string Name "panel"
]]
-- Its editor panel draws Amount and Name itself and leaves Other to the engine.
function DisplayToEditor(name)
  if name == "Amount" then
    return true, false, 5
  end
  if name == "Name" then
    return true, false, "renamed"
  end
  return false, true, nil
end
