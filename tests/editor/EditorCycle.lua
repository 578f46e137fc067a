-- Stands in for the sample's debug script: takes the sample's own states five
-- times round the editor's cycle, as F2 and "Play Level" do: the menu
-- ("Level") -> "EditorState" (Debug Info and the Particle Editor opened, a
-- room object picked) -> "Play Level" -> "GameplayState" -> F2 ->
-- "EditorState" -> F2 -> the menu.  In the menu it lists every space's
-- objects in the log before the first visit and after the last, then quits.
local cycles = 0
local visits = 0
local current = nil
local frames = 0
local listed = false

-- What each state does after it has run a while.
local function Act(name)
  if name == "Level" then
    if not listed then
      SpaceManager.PrintAllGameObjects()
      print("check level listed " .. cycles)
      listed = true
    end
    if cycles == 5 then
      GameStateManager.Next = GameStateManager.Quit
    else
      GameStateManager.SetNextState("EditorState")
    end
  elseif name == "EditorState" then
    visits = visits + 1
    if visits % 2 == 1 then
      -- The first visit of a cycle: Debug Info and the Particle Editor open
      -- (opened once: they come back as they were left), an object of the
      -- room picked, then "Play Level".
      if visits == 1 then
        Editor.ToggleDebugWindow()
        Editor.SetParticleEditor(true)
      end
      Editor.Get():GetRoomEditor():SetObjectIndex(0)
      Editor.Get():GetRoomEditor().PlayLevel = true
    else
      cycles = cycles + 1
      listed = cycles < 5
      GameStateManager.SetNextState("Level")
    end
  elseif name == "GameplayState" then
    GameStateManager.SetNextState("EditorState")
  end
end

function DebugUpdate()
  local state = GameStateManager.GetCurrentState()
  local name = state and state:GetName() or ""
  if name ~= current then
    current = name
    frames = 0
  end
  frames = frames + 1
  if frames == 12 then
    Act(name)
  end
end
