-- Global.lua: runs once when scripting starts, in the global environment.
-- Helpers every script can use live here.

-- True when two script variable values are equal; values of engine classes
-- compare by their plain copies.
function CompareProperties(a, b)
  if type(a) == "userdata" and type(b) == "userdata" then
    return tostring(Value(a)) == tostring(Value(b))
  end
  return a == b
end

-- Stores a value under a name on an object (a component, a system, a state).
function SetProperty(object, name, value)
  object[name] = value
end

-- Clamps a number into [low, high].
function Clamp(value, low, high)
  if value < low then return low end
  if value > high then return high end
  return value
end

-- A console line marked as written by a script.
function Trace(...)
  print("[script] ", ...)
end
