-- Stands in for the sample's debug script in the names test: says whether
-- the rooms "Pit, Crossing" and "De lta" (names a typed name may not have)
-- were read, plays "Pit, Crossing" as the editor's "Play Level" does, and
-- quits once the replay has opened the editor and typed into the Random
-- window's "Preset Name" field, which held a name that is not UTF-8.
DebugFrames = DebugFrames or 0

-- The frame after the replay's last step (NamesProgramTest.cpp).
local lastFrame = 140

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 2 then
    for _, name in ipairs({"Pit, Crossing", "De lta"}) do
      local ok = pcall(RoomManager.SetCurrentRoom, name)
      local room = RoomManager.GetCurrentRoom()
      print("check room " .. name .. " " .. tostring(ok and room ~= nil and room:GetName() == name))
    end
    RoomManager.SetCurrentRoom("Pit, Crossing")
    Editor.Get():GetRoomEditor().PlayLevel = true
    GameStateManager.SetNextState("GameplayState")
  elseif DebugFrames == lastFrame then
    print("check frames " .. DebugFrames)
    GameStateManager.Next = GameStateManager.Quit
  end
end
