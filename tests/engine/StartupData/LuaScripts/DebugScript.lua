-- Start-up fixture: no debugging each frame.
function DebugUpdate()
end
