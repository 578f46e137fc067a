local exitAt = os.getenv("EH_EXIT_AT")
function Load() print("check Load") end
function Initialize() print("check Initialize") end
function Update(dt)
  print("check frame")
  if exitAt == "update" then
    pcall(os.exit, 3)
    print("check ran on after pcall(os.exit, 3)")
  else
    GameStateManager.Next = GameStateManager.Quit
  end
end
function Uninitialize() print("check Uninitialize") end
function Unload() print("check Unload") end
