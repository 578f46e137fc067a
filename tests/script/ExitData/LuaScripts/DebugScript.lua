-- No debug actions.
function DebugUpdate() end
