-- Stands in for the sample's debug script in the whole-game test: it enters
-- "GameplayState" at once, reports where the player stands before and after
-- the replayed walk, prints the room open in the editor at each step of the
-- replayed editing, and quits once the replay is over.
DebugFrames = DebugFrames or 0

-- The frame of the replayed F2 that opens the editor from play.
local editorFrame = 265

-- What the room editor's steps are checked by: the room open in the editor
-- after each step, counted from the editor's frame.
local editorChecks = {
  [78] = "before", [98] = "painted", [108] = "undone", [125] = "repainted",
  [166] = "placed", [186] = "deleted", [196] = "restored", [212] = "saved",
}

local function PlayerPosition(label)
  local player = _G.PlayerList and _G.PlayerList[1]
  if player then
    local p = player.Transform.Position
    print(string.format("check player %s %.2f %.2f", label, p.x, p.z))
  else
    print("check player " .. label .. " missing")
  end
end

-- The tiles, row by row, and the number of placed objects of a room.
local function RoomText(room)
  local rows = {}
  for _, row in ipairs(room.RoomFloor.RoomVec) do
    table.insert(rows, table.concat(row, " "))
  end
  local objects = 0
  while room:GetGameObject(objects) do
    objects = objects + 1
  end
  return table.concat(rows, "/") .. " objects " .. objects
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  local step = editorChecks[DebugFrames - editorFrame]
  if DebugFrames == 2 then
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == 15 then
    PlayerPosition("before")
  elseif DebugFrames == 65 then
    PlayerPosition("after")
  elseif step then
    local room = RoomManager.GetCurrentRoom()
    print("check room " .. step .. " " .. (room and room:GetName() .. " " .. RoomText(room) or "none"))
  elseif DebugFrames >= editorFrame + 218 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
