-- GameplayState.lua: the state of play.  It plays the theme in the "Level"
-- space and effects on keys: H a hit, P a pickup, S a step at a random pitch,
-- M mutes or unmutes the music, Escape goes back to the state "Level".
-- While this state runs, a space's sound stays paused after the window
-- regains the focus until the game resumes the space.
local keys = { H = 72, P = 80, S = 83, M = 77, Escape = 27 }

local effectKeys = {
  { key = keys.H, event = "Hit" },
  { key = keys.P, event = "Pickup" },
}

function Initialize()
  Space.Level.Sound:PlayMusic("Theme", false)
  print("GameplayState: H hit, P pickup, S step, M music mute, Escape back")
end

function PlayStep(sound)
  local id = sound:PlayEffect("Step")
  if id ~= 0 then
    sound:SetEffectParameter(id, "Pitch", 0.8 + math.random() * 0.5)
  end
end

function Update(dt)
  local sound = Space.Level.Sound
  for _, entry in ipairs(effectKeys) do
    if InputManager.KeyTriggered(entry.key) then
      sound:PlayEffect(entry.event)
    end
  end
  if InputManager.KeyTriggered(keys.S) then
    PlayStep(sound)
  end
  if InputManager.KeyTriggered(keys.M) then
    sound:SetMusicMute(not sound:GetMusicMute())
  end
  if InputManager.KeyTriggered(keys.Escape) then
    GameStateManager.SetNextState("Level")
  end
end

function Uninitialize()
  Space.Level.Sound:RemoveAllLoopingTracks()
  Space.Level.Sound:RemoveAllSoundEffectInstances()
end
