// Keyboard and mouse through the window's messages into raw input, bound
// actions and the input manager's queries.
#include "InputTestSupport.h"

#include "input/InputManager.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/GuiContext.h"
#include "support/PointerSteps.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>

using namespace Platform;
using InputTest::InputFixture;

namespace
{
const std::vector<std::string> kMoveUpEvents = {"InputRawKeyDown", "InputRawKeyUp",
                                                "InputMoveUpTriggered", "InputMoveUpPressed",
                                                "InputMoveUpReleased"};
}

namespace
{
// The state of a key as scripts read it after a frame: T triggered, D held,
// R released, - up.
char KeyState(int code)
{
  if (InputManager::KeyTriggered(code))
    return 'T';
  if (InputManager::KeyReleased(code))
    return 'R';
  return InputManager::KeyDown(code) ? 'D' : '-';
}
}

// A key changes at most once a frame however fast it is tapped: a release in
// the frame of its press, or a press in the frame of a release, waits for
// the next frame, so that frame-polled input sees every press.
TEST_F(InputFixture, EveryPressShowsForAFrameHoweverShortTheTap)
{
  struct Case
  {
    const char* what;
    // Per frame, the messages that arrive before it: d down, r repeat, u up.
    std::vector<std::string> frames;
    const char* states;
  };
  const Case cases[] = {
    {"tap", {"du", "", ""}, "TR-"},
    {"double tap", {"dudu", "", "", "", ""}, "TRTR-"},
    {"tap after a tap", {"du", "du", "", ""}, "TRTR"},
    {"release and press again", {"d", "", "ud", "", "u", ""}, "TDRTR-"},
    {"repeat, then release", {"d", "ru", ""}, "TR-"},
    {"held", {"d", "", "u", ""}, "TDR-"},
  };
  log.ListenAll(kMoveUpEvents);
  for (const Case& c : cases)
  {
    log.Clear();
    std::string states;
    for (const std::string& messages : c.frames)
    {
      for (char message : messages)
        if (message == 'u')
          inject->KeyUp('W');
        else
          inject->KeyDown('W', message == 'r');
      Frame();
      states += KeyState('W');
    }
    EXPECT_EQ(states, c.states) << c.what;
    // Every message reached the input once: each down (repeats too) its
    // "Triggered", each up its "Released".
    std::string all;
    for (const std::string& messages : c.frames)
      all += messages;
    const auto count = [&](char message) {
      return static_cast<int>(std::count(all.begin(), all.end(), message));
    };
    EXPECT_EQ(log.Count("InputMoveUpTriggered"), count('d') + count('r')) << c.what;
    EXPECT_EQ(log.Count("InputMoveUpReleased"), count('u')) << c.what;
  }
}

TEST_F(InputFixture, ATapWithinOneFrameIsTriggeredThenReleasedInTheNext)
{
  log.ListenAll(kMoveUpEvents);
  inject->KeyDown('W');
  inject->KeyUp('W');
  Frame();
  EXPECT_EQ(log.TextsAt(0),
            (std::vector<std::string>{"InputRawKeyDown 87", "InputMoveUpTriggered"}));
  EXPECT_TRUE(InputManager::KeyTriggered('W'));
  Frame();
  // The held action's "Pressed" of the new frame's input step comes first.
  EXPECT_EQ(log.TextsAt(1), (std::vector<std::string>{"InputMoveUpPressed", "InputRawKeyUp 87",
                                                      "InputMoveUpReleased"}));
  EXPECT_TRUE(InputManager::KeyReleased('W'));
  Frames(3);
  EXPECT_EQ(log.Count("InputMoveUpTriggered"), 1);
  EXPECT_EQ(log.Count("InputMoveUpReleased"), 1);
  EXPECT_EQ(log.Count("InputMoveUpPressed"), 1);
}

// A click whose press and release arrive between two frames reaches the
// frame-polled mouse state, the bound action and the GUI's mouse button; a
// shortcut typed right after it, within the same frame, follows it in the
// next frame and reaches the GUI with its modifier.
TEST_F(InputFixture, ASubFrameClickAndShortcutReachTheInputAndTheGui)
{
  ImGuiContext* context = ImGui::CreateContext();
  log.ListenAll({"InputGamepadRightTriggerTriggered", "InputGamepadRightTriggerReleased"});
  inject->MouseMove(100, 80);
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  inject->KeyDown(VK_CONTROL);
  inject->KeyPress('A');
  inject->KeyUp(VK_CONTROL);
  Frame();
  EXPECT_EQ(KeyState(Input::Mouse_Left), 'T');
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"InputGamepadRightTriggerTriggered"}));
  // The shortcut waits behind the click's held-back release.
  EXPECT_EQ(KeyState('A'), '-');
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  Frame();
  EXPECT_EQ(KeyState(Input::Mouse_Left), 'R');
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"InputGamepadRightTriggerTriggered",
                                                   "InputGamepadRightTriggerReleased"}));
  EXPECT_EQ(KeyState('A'), 'T');
  EXPECT_TRUE(ImGui::GetIO().KeysDown['A']);
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl) << "Ctrl as it is after the frame's keys";
  Frame();
  EXPECT_EQ(KeyState('A'), 'R');
  EXPECT_FALSE(ImGui::GetIO().KeysDown['A']);
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  ImGui::DestroyContext(context);
}

// A key and its character typed right after a shortcut, all within one
// frame, wait for the shortcut's held-back Ctrl release: they are read, by
// the input and the GUI alike, with Ctrl up (not as Ctrl+Z, and the
// character is not dropped as part of a shortcut).
TEST_F(InputFixture, AKeyTypedRightAfterAShortcutIsReadWithoutItsModifier)
{
  ImGuiContext* context = ImGui::CreateContext();
  inject->KeyDown(VK_CONTROL);
  inject->KeyPress('A');
  inject->KeyUp(VK_CONTROL);
  inject->KeyDown('Z');
  inject->Text("z");
  inject->KeyUp('Z');
  Frame();
  EXPECT_EQ(KeyState('A'), 'T');
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
  EXPECT_EQ(KeyState('Z'), '-');
  // Only Ctrl+A's own control character has reached the GUI.
  const ImVector<ImWchar>& typed = ImGui::GetIO().InputQueueCharacters;
  EXPECT_EQ(std::vector<ImWchar>(typed.begin(), typed.end()), std::vector<ImWchar>{1});
  Frame();
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  EXPECT_FALSE(RawInput::Get().IsDown(VK_CONTROL));
  EXPECT_EQ(KeyState('Z'), 'T');
  EXPECT_TRUE(ImGui::GetIO().KeysDown['Z']);
  EXPECT_EQ(std::vector<ImWchar>(typed.begin(), typed.end()), (std::vector<ImWchar>{1, 'z'}));
  Frame();
  EXPECT_EQ(KeyState('Z'), 'R');
  ImGui::DestroyContext(context);
}

// A shortcut whose Ctrl went down a frame before, and whose key went down
// and up with Ctrl's release within the next frame, is read as the shortcut:
// Ctrl's release waits behind the key's held-back release.
TEST_F(InputFixture, AShortcutTypedAcrossAFrameKeepsItsModifier)
{
  ImGuiContext* context = ImGui::CreateContext();
  inject->KeyDown(VK_CONTROL);
  Frame();
  inject->KeyPress('Z');
  inject->KeyUp(VK_CONTROL);
  Frame();
  EXPECT_EQ(KeyState('Z'), 'T');
  EXPECT_TRUE(RawInput::Get().IsDown(VK_CONTROL));
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
  Frame();
  EXPECT_EQ(KeyState('Z'), 'R');
  EXPECT_FALSE(RawInput::Get().IsDown(VK_CONTROL));
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  ImGui::DestroyContext(context);
}

// A quick hand lets go of Ctrl before the letter: with Ctrl down a frame
// before, the letter's press and Ctrl's release in the next frame, the
// letter is read with Ctrl down, and so is a click made the same way.
TEST_F(InputFixture, AModifierLetGoInTheFrameOfAPressKeepsItForThatPress)
{
  ImGuiContext* context = ImGui::CreateContext();
  for (const int key : {static_cast<int>('Z'), static_cast<int>(Input::Mouse_Left)})
  {
    const auto press = [&](bool down) {
      if (key == Input::Mouse_Left)
        down ? inject->MouseButtonDown(InputInjector::MouseButton::Left)
             : inject->MouseButtonUp(InputInjector::MouseButton::Left);
      else
        down ? inject->KeyDown(key) : inject->KeyUp(key);
    };
    inject->KeyDown(VK_CONTROL);
    Frame();
    press(true);
    inject->KeyUp(VK_CONTROL);
    press(false);
    Frame();
    EXPECT_EQ(KeyState(key), 'T') << key;
    EXPECT_TRUE(RawInput::Get().IsDown(VK_CONTROL)) << key;
    EXPECT_TRUE(ImGui::GetIO().KeyCtrl) << key;
    Frame();
    EXPECT_EQ(KeyState(key), 'R') << key;
    EXPECT_FALSE(RawInput::Get().IsDown(VK_CONTROL)) << key;
    Frame();
  }
  ImGui::DestroyContext(context);
}

// Losing the focus hands the held-back releases on at once: nothing stays
// down in the GUI, and each action is released once.
TEST_F(InputFixture, LosingTheFocusReleasesATapAtOnce)
{
  ImGuiContext* context = ImGui::CreateContext();
  log.ListenAll(kMoveUpEvents);
  inject->KeyPress('W');
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  inject->FocusLost();
  Frame();
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  EXPECT_EQ(log.Count("InputMoveUpReleased"), 1);
  inject->FocusGained();
  Frames(2);
  EXPECT_EQ(log.Count("InputMoveUpReleased"), 1);
  EXPECT_EQ(log.Count("InputMoveUpPressed"), 0);
  ImGui::DestroyContext(context);
}

TEST_F(InputFixture, HeldKeyIsTriggeredThenPressedEveryFrameThenReleased)
{
  log.ListenAll(kMoveUpEvents);
  inject->KeyDown('W');
  Frame(); // frame 0: the key arrives in the message pump
  EXPECT_TRUE(InputManager::KeyTriggered('W'));
  EXPECT_TRUE(InputManager::KeyDown('W'));
  Frames(3); // frames 1-3
  EXPECT_FALSE(InputManager::KeyTriggered('W'));
  inject->KeyUp('W');
  Frame(); // frame 4
  EXPECT_TRUE(InputManager::KeyReleased('W'));

  EXPECT_EQ(log.TextsAt(0),
            (std::vector<std::string>{"InputRawKeyDown 87", "InputMoveUpTriggered"}));
  for (int f = 1; f <= 3; ++f)
    EXPECT_EQ(log.TextsAt(f), (std::vector<std::string>{"InputMoveUpPressed"})) << "frame " << f;
  EXPECT_EQ(log.TextsAt(4), (std::vector<std::string>{"InputMoveUpPressed", "InputRawKeyUp 87",
                                                      "InputMoveUpReleased"}));
  EXPECT_EQ(log.Last("InputMoveUpTriggered").player, 4);
  EXPECT_EQ(log.Last("InputMoveUpTriggered").raw, 87);
}

TEST_F(InputFixture, MoveVectorOfTheKeyboard)
{
  struct Case
  {
    std::vector<int> keys;
    float x, y;
  };
  const Case cases[] = {
    {{'W', 'D'}, 0.7071f, 0.7071f},   {{'W', 'S'}, 0.0f, 0.0f}, {{'A'}, -1.0f, 0.0f},
    {{'S', 'A'}, -0.7071f, -0.7071f}, {{}, 0.0f, 0.0f},
  };
  log.Listen("InputUpdatePlayerVectors");
  for (const Case& c : cases)
  {
    for (int key : c.keys)
      inject->KeyDown(key);
    Frame(); // keys arrive
    Frame(); // the next input step sends the vectors
    const auto vectors = log.Last("InputUpdatePlayerVectors");
    EXPECT_NEAR(vectors.moveX, c.x, 1e-4f);
    EXPECT_NEAR(vectors.moveY, c.y, 1e-4f);
    EXPECT_EQ(vectors.player, 4);
    EXPECT_NEAR(RawInput::Get().GetMoveVector().x, c.x, 1e-4f);
    for (int key : c.keys)
      inject->KeyUp(key);
    Frame();
  }
}

TEST_F(InputFixture, KeyRepeatTriggersAgainAndOneReleaseEndsAll)
{
  log.ListenAll(kMoveUpEvents);
  inject->KeyDown('W');
  inject->KeyDown('W', true);
  inject->KeyDown('W', true);
  Frame();
  Frame();
  EXPECT_EQ(log.Count("InputMoveUpTriggered"), 3);
  EXPECT_EQ(log.TextsAt(1), (std::vector<std::string>(3, "InputMoveUpPressed")));
  inject->KeyUp('W');
  Frame();
  Frame();
  EXPECT_EQ(log.Count("InputMoveUpReleased"), 1);
  EXPECT_TRUE(RawInput::Get().GetHeldActions().empty());
}

TEST_F(InputFixture, LosingTheFocusReleasesHeldActions)
{
  log.ListenAll(kMoveUpEvents);
  log.Listen("WindowFocus");
  inject->KeyDown('W');
  Frame();
  inject->FocusLost();
  Frame();
  EXPECT_EQ(log.Count("InputMoveUpReleased"), 1);
  EXPECT_TRUE(RawInput::Get().GetHeldActions().empty());
  EXPECT_FALSE(::Window::Get().IsFocused());
  Frame(); // unfocused: the input step clears the key states
  EXPECT_FALSE(InputManager::KeyDown('W'));

  // The key comes up elsewhere; back in focus nothing is pressed any more.
  inject->FocusGained();
  Frame();
  log.Clear();
  Frames(3);
  EXPECT_EQ(log.Count("InputMoveUpPressed"), 0);
}

TEST_F(InputFixture, DisabledInputSendsNothingAndReadsUp)
{
  const bool disabled = false;
  InputManager::SetInputEnabledFlag(&disabled);
  log.ListenAll(kMoveUpEvents);
  log.Listen("InputUpdatePlayerVectors");
  inject->KeyDown('W');
  Frames(2);
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_FALSE(InputManager::KeyDown('W'));
  InputManager::SetInputEnabledFlag(nullptr);
}

TEST_F(InputFixture, MouseButtonsWheelAndPosition)
{
  log.ListenAll({"InputRawKeyDown", "InputRawKeyUp", "InputGamepadRightTriggerTriggered",
                 "InputGamepadLeftTriggerTriggered", "InputMouseMiddleTriggered"});
  inject->MouseMove(512, 288);
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  inject->MouseButtonDown(InputInjector::MouseButton::Right);
  inject->MouseButtonDown(InputInjector::MouseButton::Middle);
  inject->Wheel(-1.0f);
  Frame();
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"InputRawKeyDown 256", "InputGamepadRightTriggerTriggered",
                                      "InputRawKeyDown 257", "InputGamepadLeftTriggerTriggered",
                                      "InputRawKeyDown 258", "InputMouseMiddleTriggered"}));
  EXPECT_TRUE(InputManager::KeyDown(Input::Mouse_Left));
  EXPECT_TRUE(InputManager::AnyKeyboardPress());
  EXPECT_EQ(InputManager::MouseScroll(), -WHEEL_DELTA);
  EXPECT_TRUE(InputManager::MouseScrollDown());
  EXPECT_FALSE(InputManager::MouseScrollUp());
  EXPECT_TRUE(RawInput::Get().GetMouseMoved());
  EXPECT_FLOAT_EQ(InputManager::GetRawMousePosition().x, 512.0f);
  EXPECT_FLOAT_EQ(InputManager::GetRawMousePosition().y, 288.0f);
  EXPECT_FLOAT_EQ(RawInput::Get().GetMousePercent().x,
                  512.0f / ::Window::Get().GetWidth() * 100.0f);

  // The wheel and the moved flag last one frame; a move within the same
  // pixel is no move.
  ::Window::Get().MessageHandler(WM_MOUSEMOVE, 0, MakePointParam(512, 288));
  Frame();
  EXPECT_EQ(InputManager::MouseScroll(), 0);
  EXPECT_FALSE(RawInput::Get().GetMouseMoved());
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  inject->MouseButtonUp(InputInjector::MouseButton::Right);
  inject->MouseButtonUp(InputInjector::MouseButton::Middle);
  Frame();
  EXPECT_FALSE(InputManager::AnyKeyboardPress());
}

namespace
{
// One GUI frame with a window over the top-left corner (200 x 100), as the
// editor draws its windows once a frame after the input.
void GuiFrame()
{
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(200, 100));
  ImGui::Begin("Panel");
  ImGui::End();
  ImGui::Render();
}
}

TEST_F(InputFixture, ClickOnAGuiWindowIsNotAnAction)
{
  TestSupport::GuiContext gui;
  ::Window::Get().MessageHandler(WM_MOUSEMOVE, 0, MakePointParam(50, 50));
  GuiFrame();
  log.ListenAll({"InputRawKeyDown", "InputGamepadRightTriggerTriggered"});
  ::Window::Get().MessageHandler(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(50, 50));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"InputRawKeyDown 256"}));
  EXPECT_FALSE(InputManager::KeyDown(Input::Mouse_Left));
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
  ::Window::Get().MessageHandler(WM_LBUTTONUP, 0, MakePointParam(50, 50));
}

// Whether the GUI or the game takes a press is decided with the pointer
// where the press happens, also when the pointer got there in the same frame
// (the GUI's own frame still saw it elsewhere), and a button the game took
// is always released, wherever the pointer is by then.
TEST_F(InputFixture, APressGoesWhereThePointerIsWhenItHappensAndNoButtonStaysDown)
{
  TestSupport::GuiContext gui;
  struct Case
  {
    const char* name;
    int before[2]; // where the GUI's last frame saw the pointer
    int press[2];  // where the button goes down, in the next frame
    bool game;     // whether the game takes the press
  };
  const Case cases[] = {
    {"onto the window", {400, 300}, {50, 50}, false},
    {"off the window", {50, 50}, {400, 300}, true},
    {"on the game", {400, 300}, {400, 300}, true},
  };
  for (const Case& c : cases)
  {
    inject->MouseMove(c.before[0], c.before[1]);
    Frame();
    GuiFrame();
    inject->MouseMove(c.press[0], c.press[1]);
    inject->MouseButtonDown(InputInjector::MouseButton::Left);
    inject->MouseButtonUp(InputInjector::MouseButton::Left);
    Frame();
    EXPECT_EQ(InputManager::KeyTriggered(Input::Mouse_Left), c.game) << c.name;
    GuiFrame();
    // The release, held back to the next frame, comes after the GUI has
    // seen the press.
    Frame();
    EXPECT_FALSE(InputManager::KeyDown(Input::Mouse_Left)) << c.name;
    EXPECT_EQ(InputManager::KeyReleased(Input::Mouse_Left), c.game) << c.name;
    GuiFrame();
    Frame();
  }

  // A button the game took is released over the GUI too; the next press on
  // the game is a press again.
  inject->MouseMove(400, 300);
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  Frame();
  EXPECT_TRUE(InputManager::KeyTriggered(Input::Mouse_Left));
  inject->MouseMove(50, 50);
  Frame();
  GuiFrame();
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  Frame();
  EXPECT_TRUE(InputManager::KeyReleased(Input::Mouse_Left));
  inject->MouseMove(400, 300);
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  Frame();
  EXPECT_TRUE(InputManager::KeyTriggered(Input::Mouse_Left));
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  Frame();
}

// A frame reads each mouse button with the pointer where the button went
// down or up: a move that follows a press or a release in the same frame
// reaches the input and the GUI in the next frame, while the moves of a drag
// (the button held since an earlier frame) pass at once.
TEST_F(InputFixture, AMoveRightAfterAClickWaitsSoThatTheClickIsReadWhereItWasMade)
{
  TestSupport::GuiContext gui;
  const auto position = [] {
    const Math::Point2D raw = InputManager::GetRawMousePosition();
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    EXPECT_EQ(raw.x, pointer.x);
    EXPECT_EQ(raw.y, pointer.y);
    return std::make_pair(static_cast<int>(raw.x), static_cast<int>(raw.y));
  };
  using Point = std::pair<int, int>;
  inject->MouseMove(100, 80);
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  inject->MouseMove(300, 200);
  Frame();
  EXPECT_EQ(position(), Point(100, 80)) << "the press";
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
  Frame();
  EXPECT_EQ(position(), Point(100, 80)) << "the release";
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  Frame();
  EXPECT_EQ(position(), Point(300, 200));

  // A drag: the press holds the pointer for its frame, the moves after it
  // follow at once, the release holds it again.
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  inject->MouseMove(310, 210);
  Frame();
  EXPECT_EQ(position(), Point(300, 200));
  inject->MouseMove(320, 220);
  Frame();
  EXPECT_EQ(position(), Point(320, 220));
  inject->MouseMove(330, 230);
  Frame();
  EXPECT_EQ(position(), Point(330, 230));
  inject->MouseButtonUp(InputInjector::MouseButton::Left);
  inject->MouseMove(340, 240);
  Frame();
  EXPECT_EQ(position(), Point(330, 230));
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  Frame();
  EXPECT_EQ(position(), Point(340, 240));
}

// The input keeps the order in which it was made, and a drag reaches its
// end before the button goes up: per frame, the left and right buttons as
// frame-polled input reads them, where the pointer is, and a wheel turn,
// for steps made as quick hands and slow frames deliver them.  The GUI
// reads the same buttons at the same place in every frame.
TEST_F(InputFixture, InputKeepsItsOrderAndADragEndsWhereItWasReleased)
{
  TestSupport::GuiContext gui;
  struct Case
  {
    const char* name;
    // Pointer steps (TestSupport::PlayPointerSteps): "0" to "4" the
    // pointer at x = 100, 110, ... 140; a frame ends at each "|".
    const char* steps;
    // Per frame: left and right as T triggered, D held, R released, - up;
    // "@" and the pointer's place; "w" when the wheel turned.
    const char* frames;
  };
  const Case cases[] = {
    {"down, moves and up within one frame", "0D12U|||", "T-@0 D-@2 R-@2"},
    {"down, then the moves and the release within the next frame", "0D|12U||", "T-@0 D-@2 R-@2"},
    {"a drag whose release comes with its last move", "0D|1|23U||", "T-@0 D-@1 D-@3 R-@3"},
    {"the release alone in its frame", "0D|1|U|", "T-@0 D-@1 R-@1"},
    {"moves after the release wait for it", "0D|1U2|||", "T-@0 D-@1 R-@1 --@2"},
    {"a right click, then a left click elsewhere, within one frame", "0du2DU||||",
     "-T@0 -R@0 T-@2 R-@2"},
    {"a wheel turn after a click and a move", "0DU1W|||", "T-@0 R-@0 --@1w"},
    {"a wheel turn after a right click", "0duW|||", "-T@0 -R@0w --@0"},
  };
  const std::vector<Math::Point2D> points = {{100, 50}, {110, 50}, {120, 50}, {130, 50}, {140, 50}};
  for (const Case& c : cases)
  {
    std::string frames;
    const auto readFrame = [&] {
      Frame();
      const Math::Point2D raw = InputManager::GetRawMousePosition();
      const ImGuiIO& io = ImGui::GetIO();
      EXPECT_EQ(io.MousePos.x, raw.x) << c.name;
      EXPECT_EQ(io.MouseDown[0], InputManager::KeyDown(Input::Mouse_Left)) << c.name;
      EXPECT_EQ(io.MouseDown[1], InputManager::KeyDown(Input::Mouse_Right)) << c.name;
      if (!frames.empty())
        frames += ' ';
      frames += KeyState(Input::Mouse_Left);
      frames += KeyState(Input::Mouse_Right);
      frames += '@';
      frames += static_cast<char>('0' + (static_cast<int>(raw.x) - 100) / 10);
      if (InputManager::MouseScroll() != 0)
        frames += 'w';
    };
    TestSupport::PlayPointerSteps(*inject, c.steps, points, [&](char) { readFrame(); });
    EXPECT_EQ(frames, c.frames) << c.name;
    Frames(2);
  }
}

namespace
{
// A GUI window with a list of 30 entries, 7 of them shown when it opens,
// at its top; the list's place after the frame.
ImRect ListFrame(int& chosen)
{
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 30; ++i)
      made.push_back("Entry " + std::to_string(i));
    return made;
  }();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(300, 400));
  ImGui::Begin("Lists");
  ImGui::Combo(
    "Entries", &chosen,
    [](void*, int index, const char** text) {
      *text = entries[static_cast<std::size_t>(index)].c_str();
      return true;
    },
    nullptr, static_cast<int>(entries.size()), 7);
  const ImRect list(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImGui::End();
  ImGui::Render();
  return list;
}
}

// A wheel turn over the list that a click has just opened scrolls the list,
// however soon after the click it comes: it waits for the list to open.
TEST_F(InputFixture, AWheelTurnRightAfterAClickThatOpensAListScrollsIt)
{
  struct Case
  {
    const char* name;
    // Pointer steps (TestSupport::PlayPointerSteps): "0" over the list's
    // field, "1" over where the list opens below it; a frame ends at "|".
    const char* steps;
  };
  const Case cases[] = {
    {"all within one frame", "0DU1W|"},
    {"the release, the move and the turn within the frame after the press", "0D|U1W|"},
    {"the move and the turn within the frame after the click", "0DU|1W|"},
  };
  for (const Case& c : cases)
  {
    TestSupport::GuiContext gui;
    int chosen = 0;
    ImRect field;
    const auto frame = [&] {
      Frame();
      field = ListFrame(chosen);
    };
    frame();
    const std::vector<Math::Point2D> points = {{field.GetCenter().x, field.GetCenter().y},
                                               {field.GetCenter().x, field.Max.y + 40.0f}};
    TestSupport::PlayPointerSteps(*inject, c.steps, points, [&](char) { frame(); });
    for (int i = 0; i < 4; ++i)
      frame();
    const ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_TRUE(list->Active) << c.name << ": the list is open";
    EXPECT_GT(list->Scroll.y, 0.0f) << c.name;
  }
}

TEST_F(InputFixture, CodesOutsideTheTableAreIgnored)
{
  for (int code : {-1, 259, 1000})
  {
    EXPECT_FALSE(InputManager::KeyDown(code));
    EXPECT_FALSE(InputManager::KeyTriggered(code));
    EXPECT_FALSE(InputManager::KeyReleased(code));
  }
  RawInput::Get().SetBinding("Nothing", 300);
  EXPECT_EQ(RawInput::Get().FindActionKey("Nothing"), -1);
  EXPECT_EQ(RawInput::Get().FindActionKey("InputMoveUp"), 'W');
  EXPECT_EQ(RawInput::Get().GetBinding(999), RawInput::kUnbound);
}

TEST_F(InputFixture, CursorShowsWhileEitherFlagIsSet)
{
  ::Window& window = ::Window::Get();
  const int start = window.GetPlatformWindow()->GetCursorCounter();
  InputManager::SetMouseVisible(false);
  InputManager::SetMouseVisible(false); // no change, no second hide
  EXPECT_EQ(window.GetPlatformWindow()->GetCursorCounter(), start - 1);
  InputManager::SetForceMouseVisible(true);
  EXPECT_EQ(window.GetPlatformWindow()->GetCursorCounter(), start);
  EXPECT_TRUE(InputManager::GetForceMouseVisible());
  EXPECT_FALSE(InputManager::GetMouseVisible());
  InputManager::SetForceMouseVisible(false);
  InputManager::SetMouseVisible(true);
  EXPECT_EQ(window.GetPlatformWindow()->GetCursorCounter(), start);
}
