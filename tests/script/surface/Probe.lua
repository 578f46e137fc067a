-- Checks every script-visible entry of the type records against the bound
-- classes and the autocompletion file.
--
-- Called with:
--   entries: a list of { class = type name, name = script name,
--            kind = "member" | "property" | "method" | "overload",
--            fallback = true for the handler of names scripts add };
--   autocomplete: the table the autocompletion file returns;
--   getterKey, fallbackKey: the binding library's keys of getter tables and
--            of the fallback handler inside them.
-- Returns the list of holes, one text each.
return function(entries, autocomplete, getterKey, fallbackKey)
  local holes = {}
  local function hole(entry, what)
    holes[#holes + 1] = entry.class .. "." .. entry.name .. " (" .. entry.kind .. "): " .. what
  end

  -- A name is found in a table or along its "__parent" links, as a function
  -- (methods, overload dispatchers, watch closures) or in its getter table.
  local function findIn(t, name)
    while type(t) == "table" do
      if rawget(t, name) ~= nil then return true end
      local getters = rawget(t, getterKey)
      if type(getters) == "table" and rawget(getters, name) ~= nil then return true end
      t = rawget(t, "__parent")
    end
    return false
  end

  local function hasFallback(t)
    while type(t) == "table" do
      local getters = rawget(t, getterKey)
      if type(getters) == "table" and rawget(getters, fallbackKey) ~= nil then return true end
      t = rawget(t, "__parent")
    end
    return false
  end

  for _, entry in ipairs(entries) do
    local static = rawget(_G, entry.class)
    local staticMeta = type(static) == "table" and getmetatable(static) or nil
    local class = type(staticMeta) == "table" and rawget(staticMeta, "__class") or nil
    if type(class) ~= "table" then
      hole(entry, "the class is not bound under its name")
    elseif entry.fallback then
      if not hasFallback(class) then hole(entry, "the class takes no names scripts add") end
    elseif not (findIn(staticMeta, entry.name) or findIn(class, entry.name)) then
      hole(entry, "not reachable under its name")
    end

    -- The autocompletion file leaves out operators without a script name.
    if entry.name:sub(1, 8) ~= "operator" then
      local block = autocomplete[entry.class]
      if type(block) ~= "table" or type(block.childs) ~= "table" then
        hole(entry, "the class has no block in the autocompletion file")
      elseif block.childs[entry.name] == nil then
        hole(entry, "missing from the autocompletion file")
      end
    end
  end
  return holes
end
