/*
 * Sets up and drives the editor for the tests, either over a bare GUI context or over a copied
 * catalogue of rooms and archetypes. Much of what it touches is process-wide singletons, so set-up
 * brings them to a known state and tear-down puts back the panel hooks and leaves the confirmation
 * dialog answered. A frame runs in a fixed order: input first, then the editor's update, then
 * ImGui::Render, which ends the GUI frame. The window helpers send input through the game's real
 * window, while the fixture's frames write key states directly.
 */
#include "EditorTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/Space.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/InputInjection.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

namespace EditorTest
{
std::unique_ptr<Platform::InputInjector> StartWindowInput()
{
  ::Window& window = ::Window::Get();
  // The window outlives a single test, so only the first caller initializes it.
  if (!window.IsInitialized())
  {
    window.SetTitle("Emberhollow");
    window.Initialize();
  }
  // Messages are pumped before the flush, so input that only now comes out of the queue is dropped
  // with the rest.
  window.PumpMessages();
  window.FlushPacedInput();
  return std::make_unique<Platform::InputInjector>(*window.GetPlatformWindow());
}

void EndWindowInput()
{
  ::Window::Get().PumpMessages();
  ::Window::Get().FlushPacedInput();
}

void WindowEditorFrame(float dt)
{
  ::Window::Get().Update(dt);
  EditorSystem::Get().Update(dt);
  RoomManager::UpdateCurrentRoom();
  // Rendering comes last because it closes the GUI frame; ImGui does not accept a new frame while
  // the previous one is still open.
  ImGui::Render();
}

void EditorFixture::SetUp()
{
  m_Gui = std::make_unique<TestSupport::GuiContext>();
  RawInput::Get().ClearKeyStates();
  ConfirmationDialog::Get().AnswerNo();
  // Taken before the editor is initialized, so that TearDown puts back the hooks that stood before
  // it.
  m_PanelHooks = Engine::GetComponentPanelHooks();
  Editor().Initialize();
  // Events an earlier test left would count in this one's history.
  Editor().ClearEditorEvents();
}

void EditorFixture::TearDown()
{
  ConfirmationDialog::Get().AnswerNo();
  Engine::SetComponentPanelHooks(m_PanelHooks);
  RawInput::Get().ClearKeyStates();
  m_Gui.reset();
}

void EditorFixture::Frame(std::initializer_list<int> press, std::initializer_list<int> release)
{
  RawInput& input = RawInput::Get();
  // The keys age before the new ones go down, so a key in `press` is still fresh when the editor
  // updates. A key named in both lists ends the step released.
  input.Update();
  for (int key : press)
    input.KeyDown(key);
  for (int key : release)
    input.KeyUp(key);
  Editor().Update(1.0f / 60.0f);
  ImGui::Render();
}

void EditorFixture::Tap(int key)
{
  Frame({key});
  Frame({}, {key});
}

ImGuiWindow* EditorFixture::FindWindow(const std::string& title)
{
  return ImGui::FindWindowByName(title.c_str());
}

bool EditorFixture::WasDrawn(const std::string& title)
{
  const ImGuiWindow* window = FindWindow(title);
  // ImGui keeps a window in its list after it stops being drawn, so finding it is not enough;
  // Active tells whether the last frame submitted it.
  return window && window->Active;
}

void EditorFixture::ClickCloseBox(const ImVec2& pos, float width)
{
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = ImGui::GetFontSize();
  ImGuiIO& io = ImGui::GetIO();
  // Aims at the middle of a square one font size wide. At x 100 and width 300, with a padding of 4
  // and a font of 13, that is 400 - 4 - 6.5 = 389.5.
  io.MousePos = ImVec2(pos.x + width - style.FramePadding.x - size * 0.5f,
                       pos.y + style.FramePadding.y + size * 0.5f);
  // The first frame only hovers. Press and release get a frame each, because ImGui samples the
  // button once per frame and the box acts on the release.
  Frame();
  io.MouseDown[0] = true;
  Frame();
  io.MouseDown[0] = false;
  Frame();
}

CatalogueFixture::CatalogueFixture(const std::string& fixture)
  : FixtureFolderTest("emberhollow-editor",
                      fixture.empty() ? std::string(EMBERHOLLOW_SOURCE_DIR) + "/tests/rooms/Fixture"
                                      : fixture)
{
}

void CatalogueFixture::SetUp()
{
  TestSupport::RetryingDataHome("emberhollow-editor-home");
  ASSERT_NO_FATAL_FAILURE(FixtureFolderTest::SetUp());
  // Both managers are dropped once the fixture folder stands, so the next Get() makes new ones
  // that start without an earlier test's rooms and archetypes. The archetypes are loaded before
  // the room manager is initialized.
  RoomManager::Destroy();
  Engine::ArchetypeManager::Destroy();
  Engine::ArchetypeManager::Get().LoadArchetypes();
  m_PanelHooks = Engine::GetComponentPanelHooks();
  m_Gui = std::make_unique<TestSupport::GuiContext>();
  ConfirmationDialog::Get().AnswerNo();
  EditorSystem::Get().Initialize();
  Rooms().Initialize();
}

void CatalogueFixture::TearDown()
{
  ConfirmationDialog::Get().AnswerNo();
  m_Gui.reset();
  RoomManager::Destroy();
  if (Engine::Space* level = Engine::Space::Level())
  {
    // The objects are destroyed and collected while the archetypes still exist; the archetype
    // manager goes after them.
    level->DestroyAllGameObjects();
    level->GarbageCollectObjects();
  }
  Engine::SetComponentPanelHooks(m_PanelHooks);
  Engine::ArchetypeManager::Destroy();
  FixtureFolderTest::TearDown();
}

std::string CatalogueFixture::StateAlphasCratePlace() const
{
  std::string alpha = TestSupport::ReadFile(RoomPath("Alpha"));
  const std::string plainCrate = "    Crate\n    {\n    }";
  const std::size_t at = alpha.find(plainCrate);
  // Not an ASSERT, since those need a function returning void. When the text is missing, the
  // failure is recorded and the file stays untouched.
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos)
    return alpha;
  alpha.replace(at, plainCrate.size(),
                "    Crate\n    {\n      Transform \n      {\n        Position { 0 0 0 }\n"
                "      }\n    }");
  {
    // The watcher takes the write as its own: the room is read here, once.
    FileWatcher& watcher = FileWatcher::Get();
    // Held over both the write and the reset of the file time, so no other holder of this mutex
    // sees the new text with the old time. It is released before the room is loaded.
    std::lock_guard<std::recursive_mutex> lock(watcher.GetMutex());
    TestSupport::WriteFile(RoomPath("Alpha"), alpha);
    watcher.ResetFileTime(RoomPath("Alpha"));
  }
  Rooms().LoadRoom(RoomPath("Alpha"));
  return alpha;
}

void CatalogueFixture::PickArchetype(ArchetypeEditor& window, const std::string& name)
{
  const auto [folder, index] = window.GetRootFolder().Find(name);
  // A fatal failure leaves only this helper; the calling test goes on unless it checks for it.
  ASSERT_NE(folder, nullptr) << name;
  window.SelectArchetype(folder, index);
  window.SetSelectedArchetypeId(Engine::ArchetypeManager::Get().GetIdByName(name));
}

void CatalogueFixture::DrawOpen(EditorWindow& window)
{
  window.Set(true);
  EditorSystem::Get().Update(1.0f / 60.0f);
  ImGui::Render();
}
}
