--[[!
]]
-- A component for the room's wall-mesh generator: as the generator is made,
-- at the start of the room's build, it has the game sent a SIGTERM (the
-- shell's parent is the game; os.execute returns once it is sent).
function Initialize()
  print("stop signal sent")
  os.execute("kill -TERM $PPID")
end
