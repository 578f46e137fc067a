function DebugUpdate() end
