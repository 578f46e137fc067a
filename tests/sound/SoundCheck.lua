-- The checking "GameplayState" of the whole-program sound test: it uses the
-- script interface of the sound classes, prints what it finds and quits.
local frames = 0

local function f(value)
  return string.format("%.2f", value)
end

function Initialize()
  local sound = Space.Level.Sound
  print("check hud has no sound " .. tostring(Space.HUD.Sound == nil))
  print("check volumes " .. f(sound:GetMusicVolume()) .. " " .. f(sound:GetEffectsVolume()))
  sound:PlayMusic("Theme", false)
  sound:PlayMusic("Theme", false)
  local hit = sound:PlayEffect("Hit")
  local step = sound:PlayEffect("Step", 4000000)
  print("check ids " .. hit .. " " .. step)
  SoundInstance.AddMaxSoundLimit("Pickup", 1)
  print("check limit " .. sound:PlayEffect("Pickup") .. " " .. sound:PlayEffect("Pickup"))
  sound:SetMusicInstanceParameter("Theme", "Intensity", 0.5)
  print("check parameters " .. f(sound:GetMusicInstanceParameter("Theme", "Intensity")) .. " " ..
        f(sound:GetMusicInstanceParameter("Theme", "Nothing")) .. " " ..
        f(sound:GetEffectParameter(hit, "Pitch")))
  SoundSystem.Get().MusicVolume = 0.5
  print("check shared volume " .. f(Space.Menu.Sound:GetMusicVolume()))
  sound:SetEffectsVolume(2)
  print("check clamped " .. f(SoundSystem.Get().EffectsVolume))
  print("check missing " .. sound:PlayEffect("event:/Hit") .. " " .. sound:PlayEffect("Nothing"))
end

function Update(dt)
  frames = frames + 1
  if frames == 30 then
    GameStateManager.Next = GameStateManager.Quit
  end
end
