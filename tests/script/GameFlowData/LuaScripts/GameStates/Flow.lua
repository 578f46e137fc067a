-- Restarts once after two frames, then quits after two more; in the mode
-- "next" it goes to the state with index 1 instead.
local frames = 0
-- Which run of this script this is: every load runs it afresh.
local run = (rawget(_G, "FlowRuns") or 0) + 1
rawset(_G, "FlowRuns", run)
function Load() print("Load ", this:GetName()) end
function Initialize()
  print("Initialize")
  frames = 0
  if FlowMode == "events" then
    this:RegisterEvent("Ping")
    this:RegisterEvent("Pong", "Answer")
    this.visits = (this.visits or 0) + 1
    print("visits ", this.visits)
  end
end
function PingEvent(event)
  print("Ping ", CheckIfPtr(event), " ", getmetatable(event).__type, " run ", run)
end
function Answer(event) print("Pong") end
function Update(dt)
  print("Update")
  frames = frames + 1
  if FlowMode == "next" then
    GameStateManager.Next = 1
  elseif frames == 2 then
    if not restarted then
      restarted = true
      GameStateManager.Next = GameStateManager.Restart
    else
      GameStateManager.Next = GameStateManager.Quit
    end
  end
end
function Uninitialize() print("Uninitialize") end
function Unload() print("Unload ", this:GetName()) end
