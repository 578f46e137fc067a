-- The global script of the Lua component tests.

-- Life-cycle calls of the test components land here, in call order.
Events = Events or {}

function Record(what)
  table.insert(Events, what)
end

-- True when components a and b hold the same value of the variable.  Two
-- variables stand for broken comparisons: one fails, one answers nothing.
function CompareProperties(a, b, name)
  if name == "Fragile" then
    error("cannot compare " .. name)
  end
  if name == "Silent" then
    return
  end
  return a[name] == b[name]
end

-- Gives the target component the source's value of the variable.
function SetProperty(target, source, name)
  target[name] = source[name]
end
