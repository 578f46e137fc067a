-- GameplayState.lua: the state of play.  It plays the theme in the "Level"
-- space and effects on keys: H a hit, P a pickup, S a step at a random pitch,
-- M mutes or unmutes the music, Escape goes back to the state "Level".
--
-- When the window loses the focus the game pauses the "Level" space.  While
-- this state runs the sound stays paused after the focus returns, until the
-- game resumes the space: here Enter does that.
--
-- It also runs a stretch of rooms: a boss room after six, each room chosen
-- near the target difficulty and built in its biome's colours, seen from
-- above by a camera; N moves on to the next room.
local keys = { H = 72, P = 80, S = 83, M = 77, N = 78, Enter = 13, Escape = 27 }
local roomsPerStretch = 6
local targetDifficulty = 3

local effectKeys = {
  { key = keys.H, event = "Hit" },
  { key = keys.P, event = "Pickup" },
}

local active = false
local focusRegistered = false
-- Whether the keyboard's movement keys (W, A, S, D) were held last frame.
local moving = false

-- Clears the level, then picks, builds and frames the next room.
function NextRoom()
  local rooms = RoomManager.Get()
  if rooms:GetCurrentRoomCount() > rooms:GetRoomsUntilBoss() then
    rooms:SetRoomsUntilBoss(roomsPerStretch)
  end
  Space.Level:DestroyAllGameObjects()
  Space.Level.Graphics:DestroyParicles()
  rooms.Difficulty = targetDifficulty
  rooms:PickRoom()
  rooms:PickRandomMainBiome()
  RoomManager.CreateCurrentRoom()
  rooms:IncrementRoomCount()
  local camera = Archetype.Find("RoomCamera")
  if camera ~= 0 then
    Space.Level:CreateObject(camera)
  end
  -- Embers rise from the middle of every room.
  Space.Level.Graphics:CreateParticleSystem("Embers")
  local room = RoomManager.GetCurrentRoom()
  if room then
    print(string.format("GameplayState: room %d of %d, %s (difficulty %g), biome %s",
                        rooms:GetCurrentRoomCount(), rooms:GetRoomsUntilBoss(), room:GetName(),
                        room.Difficulty, rooms:GetCurrentBiomeName()))
  end
  targetDifficulty = targetDifficulty + 0.5
end

-- The rooms carry no lights of their own: a brighter ambient light shows their
-- biome colours while this state runs, and the level's own comes back after.
local levelAmbient = nil

function Initialize()
  active = true
  levelAmbient = Space.Level.Graphics.GlobalAmbient
  Space.Level.Graphics.GlobalAmbient = Color(170, 170, 170, 255)
  RoomManager.Get():SetRoomsUntilBoss(roomsPerStretch)
  targetDifficulty = 3
  NextRoom()
  if not focusRegistered then
    this:RegisterEvent("WindowFocus")
    this:RegisterEvent("InputUpdatePlayerVectors")
    this:RegisterEvent("GamePadDisconnect")
    focusRegistered = true
  end
  Space.Level.Sound:PlayMusic("Theme", false)
  print("GameplayState: H hit, P pickup, S step, M music mute, Escape back")
  print("GameplayState: N next room")
end

function WindowFocusEvent(event)
  if active and not event.InFocus and not Space.Level:IsPaused() then
    Space.Level:SetPause(true)
    print("GameplayState: paused, Enter resumes")
  end
end

-- Every input event says which player sent it (4: keyboard and mouse) and
-- carries the movement and aiming vectors.
function InputUpdatePlayerVectorsEvent(event)
  if not active or event.PlayerIndex ~= 4 then
    return
  end
  local nowMoving = event.Move.x ~= 0 or event.Move.y ~= 0
  if nowMoving and not moving then
    print(string.format("GameplayState: moving (%.2f, %.2f)", event.Move.x, event.Move.y))
  end
  moving = nowMoving
end

function GamePadDisconnectEvent(event)
  print("GameplayState: controller " .. event.ControllerIndex .. " lost")
end

function PlayStep(sound)
  local id = sound:PlayEffect("Step")
  if id ~= 0 then
    sound:SetEffectParameter(id, "Pitch", 0.8 + math.random() * 0.5)
  end
end

function Update(dt)
  local sound = Space.Level.Sound
  if Space.Level:IsPaused() then
    if InputManager.KeyTriggered(keys.Enter) then
      Space.Level:SetPause(false)
    end
    return
  end
  for _, entry in ipairs(effectKeys) do
    if InputManager.KeyTriggered(entry.key) then
      sound:PlayEffect(entry.event)
    end
  end
  if InputManager.KeyTriggered(keys.S) then
    PlayStep(sound)
  end
  if InputManager.KeyTriggered(keys.N) then
    NextRoom()
  end
  if InputManager.KeyTriggered(keys.M) then
    sound:SetMusicMute(not sound:GetMusicMute())
  end
  if InputManager.KeyTriggered(keys.Escape) then
    GameStateManager.SetNextState("Level")
  end
end

function Uninitialize()
  active = false
  if levelAmbient then
    Space.Level.Graphics.GlobalAmbient = levelAmbient
  end
  Space.Level:SetPause(false)
  Space.Level.Sound:RemoveAllLoopingTracks()
  Space.Level.Sound:RemoveAllSoundEffectInstances()
end
