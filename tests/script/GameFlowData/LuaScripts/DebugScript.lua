debugFrames = 0
function DebugUpdate() debugFrames = debugFrames + 1 end
