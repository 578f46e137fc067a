-- Stands in for the sample's debug script: enters the editor and, unless
-- EH_EDITS is "none", moves the first object of the rooms Entrance and
-- Arena (changes not saved), then prints
-- "check ready".  From then on it looks every frame whether the quit
-- question is asked; each time it comes it prints "check asked: " and the
-- question's first line, and gives the next answer of EH_ANSWERS (a
-- comma-separated list of "Save", "Discard" and "Stay"; none left: the
-- question stays open).  Ten frames after a "Stay" it prints "check went
-- on".  With EH_STOP_SIGNAL set, it has the game sent that signal (the
-- tests' SignalGame.sh) once it is ready.
DebugFrames = DebugFrames or 0
local step = "enter"
local answers = {}
for answer in (os.getenv("EH_ANSWERS") or ""):gmatch("[^,]+") do
  answers[#answers + 1] = answer
end
local asked = false
local stayedAt = nil

local function MakeEdits()
  for _, name in ipairs({"Entrance", "Arena"}) do
    RoomManager.SetCurrentRoom(name)
    RoomManager.LoadRoomEditor()
    local room = RoomManager.GetCurrentRoom()
    local place = room:GetGameObject(0).Transform.Position
    place.x = place.x + 1
  end
end

local function LookAtTheQuestion()
  local text = Editor.QuitQuestionAsked()
  if text == "" then
    asked = false
    if stayedAt and DebugFrames == stayedAt + 10 then
      print("check went on")
    end
    return
  end
  if asked then
    return
  end
  asked = true
  print("check asked: " .. text:match("[^\n]*"))
  local answer = table.remove(answers, 1)
  if answer then
    Editor.AnswerQuitQuestion(answer)
    if answer == "Stay" then
      stayedAt = DebugFrames
    end
  end
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if step == "enter" and DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
    step = "edit"
  elseif step == "edit" and DebugFrames == 30 then
    if os.getenv("EH_EDITS") ~= "none" then
      MakeEdits()
    end
    print("check ready")
    local signal = os.getenv("EH_STOP_SIGNAL")
    if signal then
      os.execute("'" .. os.getenv("EH_SIGNAL_GAME") .. "' $PPID " .. signal .. " >/dev/null 2>&1 &")
    end
    step = "look"
  elseif step == "look" then
    LookAtTheQuestion()
  end
end
