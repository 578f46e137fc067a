-- GameplayState.lua: the state of play.  It plays the theme in the "Level"
-- space and effects on keys: H a hit, P a pickup, S a step at a random pitch,
-- M mutes or unmutes the music, Escape goes back to the state "Level", F2
-- opens the editor on the room being played.
--
-- When the window loses the focus the game pauses the "Level" space.  While
-- this state runs the sound stays paused after the focus returns, until the
-- game resumes the space: here Enter does that.
--
-- It also runs a stretch of rooms: a boss room after five, each room chosen
-- near the target difficulty and built in its biome's colours, lit from
-- above and seen whole by a camera fitted to the room's grid; N moves on to
-- the next room.  Entered through "Play Level" of the Room Editor, the
-- stretch begins with the room the editor showed, in the biome chosen there.  The player (W, A, S, D) walks the floor; the enemies of the
-- room chase it and flee when hurt.  Each room left adds a record to the
-- play-test statistics, written to "Playtest.csv" when the state ends.
local keys = { H = 72, P = 80, S = 83, M = 77, N = 78, Enter = 13, Escape = 27, F2 = 113 }
local roomsPerStretch = 5
local targetDifficulty = 3

local effectKeys = {
  { key = keys.H, event = "Hit" },
  { key = keys.P, event = "Pickup" },
}

local active = false
local focusRegistered = false
-- Whether the keyboard's movement keys (W, A, S, D) were held last frame.
local moving = false

-- The rooms played in this state, the time the current room began and the
-- id of the player's object.  Room times are wall-clock time: the frame
-- controller's elapsed time, which adds up the frames' real durations (the
-- dt of Update is clamped at 1/30 s, so it falls behind below 30 frames a
-- second).
local roomNumber = 0
local roomStart = 0
local playerId = 0

-- One point light high over the middle of the room, falling off quickly:
-- the floor is lit, pits, further down, stay dark, and the wall tops around
-- the room glow faintly in the biome's colour (their own material).
local function LightRoom()
  local light = Archetype.Find("RoomLight")
  if light ~= 0 then
    Space.Level:CreateObject(light)
  end
end

-- The player on the floor tile nearest to the south middle of the room,
-- listed in the global "PlayerList" that the enemies search.
local function PlacePlayer(room)
  _G.PlayerList = {}
  playerId = 0
  local archetype = Archetype.Find("Player")
  if archetype == 0 then
    return
  end
  -- The grid and the cell size are read once: each read of RoomVec copies
  -- the whole grid, so reading it per cell would cost the square of the
  -- cells.
  local rows = room.RoomFloor.RoomVec
  local gx, gz = RoomCellSize(room)
  local best, bestX, bestZ = nil, 0, 0
  for y, row in ipairs(rows) do
    for x, tile in ipairs(row) do
      if tile == 1 then
        local wx, wz = RoomCellCentre(room, x, y, rows, gx, gz)
        if RoomTileAt(room, wx, wz, gx, gz) == 1 then
          local score = math.abs(x - 1 - #row / 2) + math.abs(y - 1 - #rows * 0.8)
          if not best or score < best then
            best, bestX, bestZ = score, wx, wz
          end
        end
      end
    end
  end
  local player = Space.Level:CreateObject(archetype)
  local p = player.Transform.Position
  p.x = bestX
  p.z = bestZ
  playerId = player:GetId()
  _G.PlayerList = { player }
end

-- Adds the record of the room being left to the play-test statistics.
local function RecordRoom()
  local room = RoomManager.GetCurrentRoom()
  if roomNumber == 0 or not room then
    return
  end
  local record = RoomStatistic()
  record.RoomName = room:GetName()
  record.RoomDifficulty = room.Difficulty
  record.TotalTime = FrameRateController.GetElapsedTime() - roomStart
  record.PlayerCount = 1
  local player = playerId ~= 0 and Space.Level:GetGameObject(playerId)
  record:AddDamageStat(player and player.PlayerControl and player.PlayerControl.Damage or 0)
  GameStatistics.AddData(record)
end

-- Clears the level, then picks, builds, lights and frames the next room and
-- places the player in it.  With `edited` the room is the current one (the
-- room the editor showed), counted as picked.
function NextRoom(edited)
  local rooms = RoomManager.Get()
  RecordRoom()
  if rooms:GetCurrentRoomCount() > rooms:GetRoomsUntilBoss() then
    rooms:SetRoomsUntilBoss(roomsPerStretch)
  end
  _G.PlayerList = {}
  Space.Level:DestroyAllGameObjects()
  Space.Level.Graphics:DestroyParicles()
  rooms.Difficulty = targetDifficulty
  if edited then
    rooms:AddToOldRoomList(RoomManager.GetCurrentRoom():GetName())
  else
    rooms:PickRoom()
  end
  rooms:PickRandomMainBiome()
  RoomManager.CreateCurrentRoom()
  rooms:IncrementRoomCount()
  roomNumber = roomNumber + 1
  roomStart = FrameRateController.GetElapsedTime()
  -- Embers rise from the middle of every room.
  Space.Level.Graphics:CreateParticleSystem("Embers")
  local room = RoomManager.GetCurrentRoom()
  local camera = Archetype.Find("RoomCamera")
  if camera ~= 0 and room then
    FitRoomCamera(Space.Level:CreateObject(camera), room)
  end
  if room then
    LightRoom()
    PlacePlayer(room)
    -- The room after the stretch is the boss room.
    local count, stretch = rooms:GetCurrentRoomCount(), rooms:GetRoomsUntilBoss()
    local place = count > stretch and string.format("boss room after %d rooms", stretch)
                  or string.format("room %d of %d", count, stretch)
    print(string.format("GameplayState: %s, %s (difficulty %g), biome %s", place, room:GetName(),
                        room.Difficulty, rooms:GetCurrentBiomeName()))
    print(string.format("GameplayState: played %d, %s%s, biome %s", roomNumber, room:GetName(),
                        room.BossRoom and " (boss)" or "", rooms:GetCurrentBiomeName()))
  end
  targetDifficulty = targetDifficulty + 0.5
end

-- The rooms' own lights do most of the work: a dim ambient light keeps the
-- pits from going black while this state runs, and the level's own comes
-- back after.
local levelAmbient = nil

function Initialize()
  active = true
  levelAmbient = Space.Level.Graphics.GlobalAmbient
  Space.Level.Graphics.GlobalAmbient = Color(50, 50, 50, 255)
  RoomManager.Get():SetRoomsUntilBoss(roomsPerStretch)
  targetDifficulty = 3
  roomNumber = 0
  -- "Play Level" asks for the room being edited; the request is answered
  -- here, once.
  local roomEditor = Editor.Get():GetRoomEditor()
  local edited = roomEditor.PlayLevel and RoomManager.GetCurrentRoom() ~= nil
  roomEditor.PlayLevel = false
  NextRoom(edited)
  if not focusRegistered then
    this:RegisterEvent("WindowFocus")
    this:RegisterEvent("InputUpdatePlayerVectors")
    this:RegisterEvent("GamePadDisconnect")
    focusRegistered = true
  end
  Space.Level.Sound:PlayMusic("Theme", false)
  print("GameplayState: H hit, P pickup, S step, M music mute, Escape back")
  print("GameplayState: N next room, W A S D walk, F2 editor")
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
  elseif InputManager.KeyTriggered(keys.F2) then
    -- The editor opens on the room being played.
    GameStateManager.SetNextState("EditorState")
  end
end

function Uninitialize()
  active = false
  -- The room being played counts too; the records go to "Playtest.csv".
  RecordRoom()
  GameStatistics.SerializeStats()
  GameStatistics.ClearStats()
  roomNumber = 0
  _G.PlayerList = {}
  -- The room, its player, light, camera and embers go with the state.
  Space.Level:DestroyAllGameObjects()
  Space.Level.Graphics:DestroyParicles()
  if levelAmbient then
    Space.Level.Graphics.GlobalAmbient = levelAmbient
  end
  Space.Level:SetPause(false)
  Space.Level.Sound:RemoveAllLoopingTracks()
  Space.Level.Sound:RemoveAllSoundEffectInstances()
end
