-- Stands in for the sample's debug script while a test's replay saves, in
-- the editor, files that another program saved since: enters the editor
-- at frame 10; at frame 40 raises the archetype the Object Editor shows
-- (picked by the replay) by one along y, an edit not saved, and prints
-- "check edited <name>"; at frame 50 another program (cp) puts the file
-- EH_NEWER in the place of the file EH_TARGET, and EH_NEWER_PRESETS in
-- the place of the random presets file EH_PRESETS.  It quits at frame
-- EH_QUIT_AT (200 without it); should the editor ask about unsaved edits
-- then, it prints "check quit asked" and answers "Discard".
DebugFrames = DebugFrames or 0
local quitAt = tonumber(os.getenv("EH_QUIT_AT") or "") or 200

local function Copy(from, to)
  if from and to then
    os.execute("cp '" .. from .. "' '" .. to .. "'")
  end
end

function DebugUpdate()
  DebugFrames = DebugFrames + 1
  if DebugFrames == 10 then
    GameStateManager.SetNextState("EditorState")
  elseif DebugFrames == 40 then
    local shown = Editor.Get():GetObjectEditor():GetCurrentObject()
    if shown then
      local place = shown.Transform.Position
      place.y = place.y + 1
      print("check edited " .. shown:GetName())
    end
  elseif DebugFrames == 50 then
    Copy(os.getenv("EH_NEWER"), os.getenv("EH_TARGET"))
    Copy(os.getenv("EH_NEWER_PRESETS"), os.getenv("EH_PRESETS"))
  elseif DebugFrames == quitAt then
    GameStateManager.Next = GameStateManager.Quit
  elseif DebugFrames > quitAt and Editor.QuitQuestionAsked() ~= "" then
    print("check quit asked")
    Editor.AnswerQuitQuestion("Discard")
  end
end
