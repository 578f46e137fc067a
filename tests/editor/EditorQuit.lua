-- Stands in for the sample's debug script: enters the editor on the room
-- last played, moves its first object as a drag would, and quits without
-- saving.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
  elseif DebugFrames == 30 then
    local room = RoomManager.GetCurrentRoom()
    local object = room:GetGameObject(0)
    local place = object.Transform.Position
    place.x = place.x + 1
    print("check moved " .. object:GetName() .. " of " .. room:GetName())
  elseif DebugFrames == 40 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
