// The window system: size, focus and close messages, Alt+Enter and Alt+F4,
// and a whole run of the frame loop ended from the keyboard.
#include "InputTestSupport.h"

#include "core/CommandLineOptions.h"
#include "engine/GameState.h"
#include "engine/GameStateManager.h"
#include "engine/Manager.h"
#include "engine/System.h"
#include "input/InputManager.h"
#include "input/Window.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

#include <imgui.h>

using namespace Platform;
using InputTest::InputFixture;

// Return pressed while Alt is held must be used up by the toggle. Both events are listened to, so
// a raw key-down that slipped through would show up as an extra entry in the compared list.
TEST_F(InputFixture, AltEnterTogglesTheScreenModeWithoutACharacter)
{
  log.ListenAll({"WindowResize", "InputRawKeyDown"});
  ImGuiContext* context = ImGui::CreateContext();
  inject->KeyDown(VK_MENU);
  inject->KeyDown(VK_RETURN);
  inject->KeyUp(VK_RETURN);
  inject->KeyUp(VK_MENU);
  Frame();
  // The size is read after the frame, so the expected text holds whatever size the toggle left
  // behind.
  const std::string expected = "WindowResize " + std::to_string(::Window::Get().GetClientWidth()) +
                               " " + std::to_string(::Window::Get().GetClientHeight()) + " 3";
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{expected}));
  EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 0);
  ImGui::DestroyContext(context);

  // Alt or F10 alone is swallowed.
  log.Clear();
  inject->KeyPress(VK_MENU);
  inject->KeyPress(VK_F10);
  Frame();
  EXPECT_TRUE(log.Entries().empty());
}

// Minimising must not reach ImGui's display size. The 640 x 360 set here is a marker that has to
// survive the 1 x 1 resize, while the later real resize has to replace it.
TEST_F(InputFixture, MinimisingSendsFocusThenATinyResize)
{
  log.ListenAll({"WindowResize", "WindowFocus"});
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().DisplaySize = ImVec2(640.0f, 360.0f);
  inject->Minimized();
  Frame();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"WindowFocus 0", "WindowResize 1 1 0"}));
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 640.0f);

  log.Clear();
  inject->Resized(1280, 720);
  Frame();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"WindowResize 1280 720 0"}));
  // ImGui works in scaled units, so the 1280 client pixels are divided by the window's scale.
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1280.0f / ::Window::Get().GetScaleX());
  EXPECT_EQ(::Window::Get().GetClientWidth(), 1280);
  ImGui::DestroyContext(context);
}

// The messages go straight to the handler, without a frame. Sizes between the enter and exit
// messages are only remembered; of 1100 x 600 and 1200 x 650 just the last one is sent, when the
// drag ends.
TEST_F(InputFixture, ResizingByDragSendsOneResizeAtTheEnd)
{
  log.Listen("WindowResize");
  ::Window& window = ::Window::Get();
  window.MessageHandler(WM_ENTERSIZEMOVE, 0, 0);
  window.MessageHandler(WM_SIZE, SIZE_RESTORED, MakePointParam(1100, 600));
  window.MessageHandler(WM_SIZE, SIZE_RESTORED, MakePointParam(1200, 650));
  EXPECT_TRUE(log.Entries().empty());
  window.MessageHandler(WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"WindowResize 1200 650 0"}));
}

// The window's real size can change without any size message (on X, a window
// manager that resizes a window to the full-screen size SDL already
// announced): each frame the window system asks the renderer's drawable size
// and takes a new one as a resize, once.
TEST_F(InputFixture, ASizeTheWindowReallyTakesWithoutAMessageIsFollowedOnce)
{
  log.Listen("WindowResize");
  ImGuiContext* context = ImGui::CreateContext();
  ::Window& window = ::Window::Get();
  const int width = window.GetClientWidth();
  const int height = window.GetClientHeight();
  // The event expected from the last case, which returns to the size the window had at the start.
  const std::string back =
    "WindowResize " + std::to_string(width) + " " + std::to_string(height) + " 0";
  struct Case
  {
    // What the size source returns: false means that it has no size to tell, and the width and
    // height beside it must then be ignored.
    bool told;
    int width, height;
    std::vector<std::string> events;
  } const cases[] = {
    {true, width, height, {}},                      // the size it has: nothing
    {false, 1280, 800, {}},                         // no size can be told: nothing
    {true, 0, 800, {}},                             // no picture: nothing
    {true, 1280, 800, {"WindowResize 1280 800 0"}}, // a new size: one resize
    {true, 1280, 800, {}},                          // and only once
    {true, width, height, {back}},                  // and back
  };
  // The order of the cases matters, as each one starts from the size the case before it left: 1280
  // x 800 is new in the fourth case and already known in the fifth.
  for (const Case& c : cases)
  {
    log.Clear();
    // The source refers to the current case, so it is installed again for each one.
    window.SetDrawableSizeSource([&c](int& w, int& h) {
      w = c.width;
      h = c.height;
      return c.told;
    });
    Frame();
    EXPECT_EQ(log.Texts(), c.events) << c.told << " " << c.width << " x " << c.height;
    // Only a size that was told and is not empty has to be the window's size afterwards.
    if (c.told && c.width > 0)
    {
      EXPECT_EQ(window.GetClientWidth(), c.width);
      EXPECT_EQ(window.GetClientHeight(), c.height);
    }
    if (!c.events.empty())
    {
      EXPECT_EQ(ImGui::GetIO().DisplaySize.x, static_cast<float>(window.GetWidth()));
    }
  }
  // The window outlives this test, while the source refers to the local cases, so it is taken out
  // before they go.
  window.SetDrawableSizeSource(nullptr);
  ImGui::DestroyContext(context);
}

// The switch holds back the plain loss of focus only: minimising still sends its focus event.
TEST_F(InputFixture, DisableLostFocusKeepsTheWindowFocused)
{
  log.Listen("WindowFocus");
  ::Window& window = ::Window::Get();
  window.SetFocusEventsEnabled(false);
  inject->FocusLost();
  Frame();
  EXPECT_TRUE(window.IsFocused());
  EXPECT_TRUE(log.Entries().empty());
  inject->Minimized();
  Frame();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"WindowFocus 0"}));
  // The window is shared by the tests of the process, so the switch is put back.
  window.SetFocusEventsEnabled(true);
}

// The first move arrives while the window has focus and sets x to 10. The second follows the loss
// of focus within the same frame, so x has to stay at 10 and not become 300.
TEST_F(InputFixture, MouseMovesAreIgnoredWithoutFocus)
{
  inject->MouseMove(10, 10);
  Frame();
  inject->FocusLost();
  inject->MouseMove(300, 300);
  Frame();
  EXPECT_FLOAT_EQ(InputManager::GetRawMousePosition().x, 10.0f);
}

namespace
{
// Ends a runaway frame loop: a test that does not quit by itself fails.
class FrameGuard : public System
{
public:
  void Update(float) override
  {
    // The 121st update asks for the end, so a loop that nothing else stops still returns to the
    // test.
    if (++frames > 120)
      GameStateManager::SetNext(GameStateManager::Quit);
  }
  const Meta::Data* GetType() const override { return nullptr; }
  int frames = 0;
};
}

// The keys are queued before Run, so the loop finds Alt+F4 at its start. Run returns once the
// state has been taken down, and the recorded hooks show the order in which that happened.
TEST_F(InputFixture, AltF4EndsTheRunThroughUninitializeAndUnload)
{
  std::vector<std::string> hooks;
  GameState& state = GameStateManager::Get().AddGameState("Play");
  state.SetScriptHandler([&hooks](GameState&, const std::string& hook, float) {
    // "Update" is left out because the number of frames is not part of what is checked.
    if (hook != "Update")
      hooks.push_back(hook);
  });
  FrameGuard guard;
  Engine::Manager::Get().AddSystem(&::Window::Get());
  Engine::Manager::Get().AddSystem(&guard);

  inject->KeyDown(VK_MENU);
  inject->KeyDown(VK_F4);
  Engine::Manager::Get().Run();

  // With at most two updates the end came from the keys and not from the guard, which steps in
  // only after 120.
  EXPECT_LE(guard.frames, 2);
  EXPECT_EQ(hooks, (std::vector<std::string>{"Load", "Initialize", "Uninitialize", "Unload"}));
  EXPECT_EQ(GameStateManager::Get().GetCurrentIndex(), GameStateManager::Quit);
  inject->KeyUp(VK_F4);
  inject->KeyUp(VK_MENU);
}

// F4 without Alt comes first, since the close request afterwards leaves Quit as the next state.
TEST_F(InputFixture, CloseButtonQuitsAndF4AloneDoesNot)
{
  inject->KeyPress(VK_F4);
  Frame();
  EXPECT_NE(GameStateManager::GetNext(), GameStateManager::Quit);
  inject->CloseRequested();
  Frame();
  EXPECT_EQ(GameStateManager::GetNext(), GameStateManager::Quit);
}

TEST_F(InputFixture, DisableLostFocusOptionTurnsFocusEventsOff)
{
  {
    // The table has to exist before the window that registers its option, and both are gone before
    // the check. The check reads the shared window, so the option must act on that one and not on
    // `registrar`.
    CommandLineOptionTable table;
    ::Window registrar; // registers "DisableLostFocus" for the window system
    ParseCommandLine("emberhollow --DisableLostFocus");
  }
  EXPECT_FALSE(::Window::Get().AreFocusEventsEnabled());
  ::Window::Get().SetFocusEventsEnabled(true);
}
