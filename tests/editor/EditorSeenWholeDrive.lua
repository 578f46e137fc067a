-- Stands in for the sample's debug script while a test's replay acts in
-- the editor: enters the editor at frame 10 and quits at frame EH_QUIT_AT
-- (200 without it).  Once the editor is open it prints the window's size,
-- and again whenever that changes, as "check window <width> <height> at
-- <frame>".
--
-- With EH_ALT_ENTER_AT="<frame>,<frame>,..." (on an X server with a window
-- manager) it presses Alt+Enter at each of those frames as a person does,
-- from outside the game (xdotool), and five frames later waits until the
-- window manager has given the game's window another size than it had
-- when the keys went, so that the frames after that show the new size.
DebugFrames = DebugFrames or 0
local quitAt = tonumber(os.getenv("EH_QUIT_AT") or "") or 200
local shownSize = ""
local altEnterAt = {}
for frame in string.gmatch(os.getenv("EH_ALT_ENTER_AT") or "", "%d+") do
  altEnterAt[tonumber(frame)] = true
end
local waitAt = nil
local sizeBefore = nil

-- The game's window as the X server has it: "<width> <height>".
local function ServerSize()
  local query = io.popen("xdotool getactivewindow getwindowgeometry --shell 2>/dev/null")
  local said = query:read("*a")
  query:close()
  return (said:match("WIDTH=(%d+)") or "?") .. " " .. (said:match("HEIGHT=(%d+)") or "?")
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
  elseif DebugFrames > 10 then
    local window = Window.Get()
    local size = window:GetWidth() .. " " .. window:GetHeight()
    if size ~= shownSize then
      print("check window " .. size .. " at " .. DebugFrames)
      shownSize = size
    end
  end
  if altEnterAt[DebugFrames] then
    sizeBefore = ServerSize()
    os.execute("xdotool key --clearmodifiers alt+Return")
    waitAt = DebugFrames + 5
  elseif DebugFrames == waitAt then
    -- As long as the window manager takes (the guard of the run bounds it).
    while ServerSize() == sizeBefore do
      os.execute("sleep 0.02")
    end
  end
  if DebugFrames == quitAt then
    GameStateManager.Next = GameStateManager.Quit
  end
end
