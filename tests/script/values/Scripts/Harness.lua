-- The checks of the value scripts: every failed check is kept in `failures`,
-- which the test reads after the script ran.
failures = {}

local function show(value)
  if type(value) == "string" then
    return string.format("%q", value)
  end
  return tostring(value)
end

function check(condition, label)
  if not condition then
    table.insert(failures, label)
  end
end

function eq(actual, expected, label)
  if actual ~= expected then
    table.insert(failures, label .. ": got " .. show(actual) .. ", expected " .. show(expected))
  end
end

function near(actual, expected, label)
  if type(actual) ~= "number" or math.abs(actual - expected) > 1e-4 then
    table.insert(failures, label .. ": got " .. show(actual) .. ", expected " .. show(expected))
  end
end

-- The call must raise an error whose message contains the text.
function fails(call, text, label)
  local ok, message = pcall(call)
  if ok then
    table.insert(failures, label .. ": no error")
  elseif not string.find(tostring(message), text, 1, true) then
    table.insert(failures, label .. ": error " .. show(message) .. " does not name " .. show(text))
  end
end

-- The script class name of a bound value ("const Color" for a read-only view).
function classof(value)
  local meta = getmetatable(value)
  return meta and rawget(meta, "__type")
end
