-- Stands in for the sample's debug script while a replayed F2 takes the
-- sample from "Level" into "EditorState": prints the window's size, loads
-- the room "Arena" into the Room Editor at frame 70, asks the Room Editor to
-- play it in the biome "IceBlue" at frame 90 and quits at frame 130.
DebugFrames = DebugFrames or 0

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 20 then
    local window = Window.Get()
    print("check window " .. window:GetWidth() .. " " .. window:GetHeight())
  elseif DebugFrames == 72 then
    RoomManager.SetCurrentRoom("Arena")
    RoomManager.LoadRoomEditor()
  elseif DebugFrames == 90 then
    -- As "Play Level" does with "IceBlue" chosen in the "Biomes" list.
    RoomManager.Get():SetBiome("IceBlue")
    Editor.Get():GetRoomEditor().PlayLevel = true
    print("check play level asked")
  elseif DebugFrames >= 130 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
