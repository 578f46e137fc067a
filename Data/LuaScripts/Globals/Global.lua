-- Global.lua: runs once when scripting starts, in the global environment.
-- Helpers every script can use live here.

-- Lua component variables: true when components a and b hold the same value
-- of the variable.  Values of engine classes compare with their own "==".
function CompareProperties(a, b, name)
  return a[name] == b[name]
end

-- Lua component variables: gives the target component the source's value of
-- the variable (an archetype's change reaching the objects made from it).
function SetProperty(target, source, name)
  target[name] = source[name]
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
