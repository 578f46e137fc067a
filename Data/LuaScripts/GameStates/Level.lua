-- Level.lua: the game state of a level.  "this" is the state itself.
local frames = 0
local seconds = 0
-- The HUD's objects while the state runs.
local hud = {}
-- The menu's start button, registered once for its click.
local menu = {}
local clickRegistered = false
-- The physics sample (a ball and a tumbling crate fall onto a floor), seen
-- by a camera that keeps the ball in view, and the lit showcase on the same
-- floor: meshes under a directional, a point and a spot light, a block drawn
-- with its own texture, a wisp billboard floating over the pyramid and a
-- brazier throwing sparks.
local props = {}
local showcase = {
  "ShowcaseFloor", "ShowcaseCrate", "ShowcasePyramid", "ShowcaseGem", "ShowcaseOrb",
  "ShowcaseRuneBlock", "ShowcaseWisp", "ShowcaseSun", "ShowcaseEmber", "ShowcaseSpot",
  "Brazier", "ShowcaseTendril",
}

function Load()
  print("Level: load")
end

function Initialize()
  frames = 0
  seconds = 0
  -- The HUD: a flickering ember beside a health bar in the bottom-left corner.
  hud = {
    Space.HUD:CreateObject(Archetype.Find("HudEmber")),
    Space.HUD:CreateObject(Archetype.Find("HudHealthBar")),
    Space.HUD:CreateObject(Archetype.Find("HudTitle")),
  }
  -- A start button at the bottom of the menu: clicking it starts play.
  menu = { Space.Menu:CreateObject(Archetype.Find("MenuButton")) }
  -- The main menu on the right: "Play", a music volume slider and "Quit",
  -- reached with the mouse or moved between with the arrow keys (or a
  -- controller's stick and D-pad); Space (or the controller's A) clicks.
  -- Enabling the form switches its button graph on, which selects "Play".
  local mainMenu = Space.Menu:CreateObject(Archetype.Find("MainMenu"))
  table.insert(menu, mainMenu)
  mainMenu.Form.Disabled = false
  -- The volume slider starts at the music volume the settings hold; its
  -- first announcement then labels it without changing the volume.
  local volume = mainMenu.Form:GetGameObject("MenuVolume")
  if volume and volume.Slider then
    volume.Slider.Value = SoundSystem.Get().MusicVolume
  end
  if not clickRegistered then
    this:RegisterEvent("MenuButtonStateReleased")
    this:RegisterEvent("MenuPlayStateReleased")
    this:RegisterEvent("MenuQuitStateReleased")
    this:RegisterEvent("MenuVolumeValueUpdated")
    clickRegistered = true
  end
  -- The debug text in the top-right corner shows the frame rate.
  DebugInfo.CreateDebugText()
  props = {
    Space.Level:CreateObject(Archetype.Find("BounceFloor")),
    Space.Level:CreateObject(Archetype.Find("BouncingBall")),
    Space.Level:CreateObject(Archetype.Find("Tumbler")),
    Space.Level:CreateObject(Archetype.Find("LevelCamera")),
  }
  -- No room lays out the level's tree here: a grid of 4 x 4 cells of 10
  -- units over the floor, so that the meshes are drawn.
  local tree = Space.Level.Graphics:GetQuadTree()
  tree.GridOrigin = Point3D(-20, -10, -20)
  tree.CellSize = Vector3D(10, 20, 10)
  tree.Columns = 4
  tree.Rows = 4
  tree:Build()
  for _, name in ipairs(showcase) do
    table.insert(props, Space.Level:CreateObject(Archetype.Find(name)))
  end
  local tendril = props[#props]
  -- Particles: sparks over the pyramid, embers rising from the brazier and
  -- a trail from the tendril's tip.
  local graphics = Space.Level.Graphics
  graphics:DestroyParicles()
  local embers = graphics:GetParticleSystem(graphics:CreateParticleSystem("BrazierEmbers"))
  if embers then
    local place = embers.Transform
    place.Position = Point3D(-4, 0.8, 3)
    embers.Transform = place
  end
  local sparks = graphics:GetParticleSystem(graphics:CreateParticleSystem("Sparks"))
  if sparks then
    local place = sparks.Transform
    place.Position = Point3D(-1.5, 1.0, -4)
    sparks.Transform = place
  end
  local trail = graphics:GetParticleSystem(graphics:CreateParticleSystem("TendrilTrail"))
  if trail and tendril then
    trail.Trail.Spawner.ObjectId = tendril:GetId()
  end
  print("Level: initialize (Enter starts play)")
  local room = RoomManager.GetCurrentRoom()
  if room then
    print("Level: room " .. room:GetName() .. " (difficulty " .. room.Difficulty .. "), biome " ..
          RoomManager.Get():GetCurrentBiomeName())
  end
end

function Update(dt)
  frames = frames + 1
  -- The tendril sways on its skeleton, over and over.  (Played from the
  -- updates on: an object's start drops what was played before it.)
  local tendril = props[#props]
  if tendril and tendril.Animation and not tendril.Animation:GetAnimation("Wave") then
    tendril.Animation:Play("Wave", 2.5):Loop(true)
  end
  seconds = seconds + dt
  if InputManager.KeyTriggered(13) then
    GameStateManager.SetNextState("GameplayState")
  end
  -- F2 opens the in-game editor.
  if InputManager.KeyTriggered(113) then
    GameStateManager.SetNextState("EditorState")
  end
  local debugText = DebugInfo.DebugText
  if debugText and frames % 30 == 0 then
    debugText.Text.Text = string.format("%d frames\n%.1f frames a second", frames,
                                        FrameRateController.GetFrameRate())
  end
  if frames % 600 == 0 then
    print("Level: ", frames, " frames in ", seconds, " seconds")
  end
end

function MenuButtonStateReleasedEvent(event)
  print("Level: start clicked (player " .. event.PlayerIndex .. ")")
  GameStateManager.SetNextState("GameplayState")
end

function MenuPlayStateReleasedEvent(event)
  print("Level: play clicked (player " .. event.PlayerIndex .. ")")
  GameStateManager.SetNextState("GameplayState")
end

function MenuQuitStateReleasedEvent(event)
  print("Level: quit clicked (player " .. event.PlayerIndex .. ")")
  GameStateManager.Next = GameStateManager.Quit
end

-- The slider sets the music volume (kept in the settings) and shows it on
-- the label above it.
function MenuVolumeValueUpdatedEvent(event)
  local percent = math.floor(event.Value * 100 + 0.5)
  SoundSystem.Get().MusicVolume = event.Value
  print("Level: music volume " .. percent .. "%")
  for _, object in ipairs(menu) do
    local label = object.Form and object.Form:GetGameObject("MenuVolumeLabel")
    if label then
      label.Text.Text = "Music volume " .. percent .. "%"
    end
  end
end

function Uninitialize()
  for _, object in ipairs(hud) do
    object:Destroy()
  end
  hud = {}
  for _, object in ipairs(menu) do
    object:Destroy()
  end
  menu = {}
  if DebugInfo.DebugText then
    DebugInfo.DebugText:Destroy()
  end
  for _, object in ipairs(props) do
    object:Destroy()
  end
  props = {}
  -- The sparks, embers and trail are the menu's own: they go with it, not
  -- into the room of the state that follows.
  Space.Level.Graphics:DestroyParicles()
  print("Level: uninitialize")
end

function Unload()
  print("Level: unload")
end
