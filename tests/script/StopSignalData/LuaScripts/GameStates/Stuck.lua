-- The first frame sends the game a SIGTERM and then never returns.
function Update(dt)
  print("stuck")
  os.execute("kill -TERM $PPID")
  while true do end
end
function Uninitialize() print("Uninitialize") end
function Unload() print("Unload") end
