// Buttons driven by a synthetic mouse, frame by frame: the hover and press
// state machines, the events in their order, the looks, a held mouse
// dragged onto a button, the interface switch and disabling by the sprite.
#include "UiTestSupport.h"

#include "engine/EventManager.h"
#include "engine/Manager.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/InputInjection.h"
#include "ui/Button.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace UiTest;

struct Received
{
  std::string name;
  std::string buttonName;
  const GameObject* buttonObject;
  unsigned player;
};

std::vector<Received>& Journal()
{
  static std::vector<Received> journal;
  return journal;
}

std::vector<std::string> JournalNames()
{
  std::vector<std::string> names;
  for (const Received& received : Journal())
    names.push_back(received.name);
  return names;
}

// Records every event of its name.
class RecordingBind : public Engine::EventManager::EventBind
{
public:
  RecordingBind(const void* receiver, std::string name)
    : EventBind(receiver), m_Name(std::move(name))
  {
  }
  void Call(Event* event) override
  {
    const auto* button = static_cast<const ButtonEvent*>(event);
    Journal().push_back(
      Received{m_Name, button->m_ButtonName, button->m_ButtonObject, button->m_PlayerIndex});
  }

private:
  std::string m_Name;
};

// A component of the button's object that hears the events sent to it.
class Listener : public Component
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Listener>(); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Component>(); }
  void Initialize() override
  {
    for (const char* name : {"ButtonMouseOntoSelf", "ButtonMouseReleaseSelf", "RemoveButtonAction"})
      GetOwner()->GetSpace()->GetEventManager().AddBind(
        name, std::make_unique<RecordingBind>(static_cast<const Component*>(this), name));
  }
  void Uninitialize() override
  {
    GetOwner()->GetSpace()->GetEventManager().DisconnectReceiver(
      static_cast<const Component*>(this));
  }
};

// The button's rectangle: x 100 to 300, y 100 to 160.
const Math::Point2D kInside(150, 130);
const Math::Point2D kOutside(400, 300);
const Math::Point2D kInsideToo(160, 131);

class Buttons : public TestSupport::HudTest
{
protected:
  void SetUp() override
  {
    HudTest::SetUp();
    UIManager::SetEnabled(true);

    auto object = std::make_unique<GameObject>();
    object->SetName("Play");
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position = Math::Point2D(100, 100);
    transform->m_scale = Math::Vector2D(200, 60);
    object->AddComponentUninitialized(std::move(transform));
    object->AddComponentUninitialized(std::make_unique<Sprite>());
    object->AddComponentUninitialized(std::make_unique<Text>());
    auto face = std::make_unique<Button>();
    face->SetRenderMode(ButtonRenderMode::Color);
    object->AddComponentUninitialized(std::move(face));
    object->AddComponentUninitialized(std::make_unique<Listener>());
    play = AddToHud(std::move(object));
    button = play->GetComponent<Button>();

    // The broadcasts, heard by the engine's event manager.
    Engine::EventManager& engine = Engine::Manager::Get().GetEventManager();
    for (const char* suffix : {"MouseOnto", "MouseOn", "MouseOff", "MouseAway", "StateTriggered",
                               "StatePressed", "StateUp", "Triggered", "StateReleased"})
      engine.AddBind(std::string("Play") + suffix,
                     std::make_unique<RecordingBind>(this, std::string("Play") + suffix));
    engine.AddBind("ButtonMouseOnto", std::make_unique<RecordingBind>(this, "ButtonMouseOnto"));
    Journal().clear();
  }

  void TearDown() override
  {
    Engine::Manager::Get().GetEventManager().DisconnectReceiver(this);
    hud->DestroyAllGameObjects();
    // (Starting the object adds "ButtonBloop", which these tests do not have.)
    CaptureLog([&] { hud->Update(0.0f); });
    HudTest::TearDown();
    UIManager::SetEnabled(true);
  }

  // One frame: the input's step, the mouse at `at` (moved there this frame
  // or not) with the left button down or up, then the graphics space's 2D
  // update.
  void Frame(const Math::Point2D& at, bool moved, bool down)
  {
    RawInput::Get().Update();
    SetMouse(at, down);
    RawInput::Get().SetMouseMoved(moved);
    Journal().clear();
    graphics->Update2D(1.0f / 60.0f);
  }

  // The window as the buttons' input (made the first time), without what
  // earlier tests left in its queue.
  static Platform::InputInjector WindowInput()
  {
    ::Window& window = ::Window::Get();
    if (!window.IsInitialized())
      window.Initialize();
    window.PumpMessages();
    window.FlushPacedInput();
    return Platform::InputInjector(*window.GetPlatformWindow());
  }
  // One frame through the window: its input step and messages, then the
  // graphics space's 2D update.
  void WindowFrame()
  {
    Journal().clear();
    ::Window::Get().Update(1.0f / 60.0f);
    graphics->Update2D(1.0f / 60.0f);
  }

  // The look the sprite and the label show now.
  std::string Look() const
  {
    const Sprite* sprite = play->GetComponent<Sprite>();
    const Text* text = play->GetComponent<Text>();
    const struct
    {
      const char* name;
      const Math::Color& fill;
      const Math::Color& outline;
    } looks[] = {{"Up", button->m_UpFillColor, button->m_UpOutlineColor},
                 {"Over", button->m_OverFillColor, button->m_OverOutlineColor},
                 {"Down", button->m_DownFillColor, button->m_DownOutlineColor}};
    for (const auto& look : looks)
      if (sprite->GetColor() == look.fill && sprite->GetOutlineColor() == look.outline)
        return text->GetFillColor() == Math::Color(1.0f, 1.0f, 1.0f, 1.0f) ? look.name : "text?";
    return "none";
  }

  GameObject* play = nullptr;
  Button* button = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Buttons, TheFrameTable)
{
  // Distinct label colours would hide nothing; the looks differ by sprite.
  const struct
  {
    const char* what;
    Math::Point2D at;
    bool moved;
    bool down;
    Names events;
    const char* look;
  } frames[] = {
    {"away", kOutside, true, false, {"PlayMouseOff", "PlayStateUp"}, "Up"},
    {"onto", kInside, true, false, {"PlayStateUp"}, "Up"},
    {"hover",
     kInside,
     false,
     false,
     {"PlayMouseOnto", "ButtonMouseOnto", "ButtonMouseOntoSelf", "PlayStateUp"},
     "Over"},
    {"press", kInside, false, true, {"PlayMouseOn", "PlayStateTriggered"}, "Over"},
    {"hold", kInside, false, true, {"PlayMouseOn", "PlayStatePressed"}, "Down"},
    {"hold", kInsideToo, true, true, {"PlayMouseOn", "PlayStatePressed"}, "Down"},
    {"release inside",
     kInsideToo,
     false,
     false,
     {"PlayMouseOn", "PlayStateReleased", "ButtonMouseReleaseSelf", "RemoveButtonAction"},
     "Over"},
    {"rest", kInsideToo, false, false, {"PlayMouseOn", "PlayStateUp"}, "Over"},
    {"press", kInsideToo, false, true, {"PlayMouseOn", "PlayStateTriggered"}, "Over"},
    {"hold", kInsideToo, false, true, {"PlayMouseOn", "PlayStatePressed"}, "Down"},
    {"drag out", kOutside, true, true, {"PlayMouseAway", "RemoveButtonAction"}, "Over"},
    {"release outside", kOutside, false, false, {"PlayMouseOff", "PlayStateUp"}, "Up"},
    {"press outside", kOutside, false, true, {}, "Up"},
    {"drag onto", kInside, true, true, {}, "Up"},
    {"hold onto", kInside, false, true, {}, "Up"},
    {"release onto", kInside, false, false, {"PlayMouseOff", "PlayStateUp"}, "Up"},
    {"move onto", kInsideToo, true, false, {"PlayStateUp"}, "Up"},
  };
  for (const auto& frame : frames)
  {
    const std::string label = std::to_string(&frame - frames) + " " + frame.what;
    Frame(frame.at, frame.moved, frame.down);
    EXPECT_EQ(JournalNames(), frame.events) << label;
    EXPECT_EQ(Look(), frame.look) << label;
    // The Onto events name the button; the click says who clicked.
    for (const Received& received : Journal())
    {
      const bool onto = received.name.find("Onto") != std::string::npos;
      EXPECT_EQ(received.buttonName, onto ? "Play" : "") << label << " " << received.name;
      EXPECT_EQ(received.buttonObject, onto ? play : nullptr) << label << " " << received.name;
      const bool clicked = std::find(frame.events.begin(), frame.events.end(),
                                     "PlayStateReleased") != frame.events.end();
      const bool click = clicked && received.name != "PlayMouseOn";
      EXPECT_EQ(received.player, click ? 4u : 0u) << label << " " << received.name;
    }
  }
}

// A tap shorter than a frame reads as a press of exactly one frame; it ends
// as a longer press does.
TEST_F(Buttons, AOneFramePressClicksOrCancelsAndAControllerClickReportsItsPlayer)
{
  Frame(kInside, true, false);
  Frame(kInside, false, false);
  Frame(kInside, false, true);
  EXPECT_EQ(button->GetState(), ButtonState::Triggered);
  Frame(kInside, false, false);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateReleased", "ButtonMouseReleaseSelf",
                                   "RemoveButtonAction"}));
  EXPECT_EQ(Journal()[1].player, 4u);
  Frame(kInside, false, false);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateUp"}));
  EXPECT_EQ(button->GetState(), ButtonState::Up);

  // Released outside in a frame in which the mouse moved: cancelled.
  Frame(kInside, false, true);
  Frame(kOutside, true, false);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseAway", "RemoveButtonAction"}));
  EXPECT_EQ(button->GetState(), ButtonState::Up);

  // The graph selected the button; a controller holds and releases the
  // confirm button while the mouse is elsewhere.
  Frame(kOutside, true, false);
  button->SetSelected(true);
  button->SetControllerPlayer(2);
  button->SetControllerPressed(true);
  Frame(kOutside, false, false);
  EXPECT_EQ(button->GetState(), ButtonState::Triggered);
  Frame(kOutside, false, false);
  EXPECT_EQ(button->GetState(), ButtonState::Pressed);
  EXPECT_EQ(button->GetCursorState(), OverState::On);
  button->SetControllerPressed(false);
  Frame(kOutside, false, false);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateReleased", "ButtonMouseReleaseSelf",
                                   "RemoveButtonAction"}));
  EXPECT_EQ(Journal()[1].player, 2u);
  // A controller tap of one frame clicks too.
  Frame(kOutside, false, false);
  button->SetControllerPlayer(3);
  button->SetControllerPressed(true);
  Frame(kOutside, false, false);
  button->SetControllerPressed(false);
  Frame(kOutside, false, false);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateReleased", "ButtonMouseReleaseSelf",
                                   "RemoveButtonAction"}));
  EXPECT_EQ(Journal()[1].player, 3u);
}

// The same through the window's messages: a click whose press and release
// both arrive between two frames clicks the button.
TEST_F(Buttons, AClickShorterThanAFrameThroughTheWindowClicks)
{
  Platform::InputInjector inject = WindowInput();
  const auto frame = [this] { WindowFrame(); };
  inject.MouseMove(static_cast<int>(kInside.x), static_cast<int>(kInside.y));
  frame();
  frame();
  ASSERT_EQ(button->GetCursorState(), OverState::On);
  inject.MouseButtonDown(Platform::InputInjector::MouseButton::Left);
  inject.MouseButtonUp(Platform::InputInjector::MouseButton::Left);
  frame();
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateTriggered"}));
  frame();
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateReleased", "ButtonMouseReleaseSelf",
                                   "RemoveButtonAction"}));
  ASSERT_EQ(Journal().size(), 4u);
  EXPECT_EQ(Journal()[1].player, 4u);
  ::Window::Get().FlushPacedInput();
}

// Every press that begins on a shown button clicks it, through the window's
// messages: also when the pointer reaches the button in the frame of the
// press (a quick move and click, or a slow frame), and when the button
// appears under a pointer that rests there (a menu shown again after the
// editor), however often it is clicked there.
TEST_F(Buttons, EveryPressOnAShownButtonClicksItWhereverThePointerCameFrom)
{
  Platform::InputInjector inject = WindowInput();
  const auto frame = [this] { WindowFrame(); };
  const auto moveTo = [&](const Math::Point2D& at) {
    inject.MouseMove(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  const auto pressAndRelease = [&] {
    inject.MouseButtonDown(Platform::InputInjector::MouseButton::Left);
    inject.MouseButtonUp(Platform::InputInjector::MouseButton::Left);
  };
  const auto clicked = [] {
    return std::any_of(Journal().begin(), Journal().end(), [](const Received& received) {
      return received.name == "PlayStateReleased" && received.player == 4u;
    });
  };
  const auto rest = [&] {
    moveTo(kOutside);
    for (int i = 0; i < 3; ++i)
      frame();
    ASSERT_EQ(button->GetCursorState(), OverState::Off);
  };

  // The pointer arrives with the press.
  ASSERT_NO_FATAL_FAILURE(rest());
  moveTo(kInside);
  pressAndRelease();
  frame();
  EXPECT_EQ(button->GetState(), ButtonState::Triggered);
  frame();
  EXPECT_TRUE(clicked()) << "the pointer came with the press";

  // The button appears under the resting pointer and is clicked twice.
  ASSERT_NO_FATAL_FAILURE(rest());
  Sprite* face = play->GetComponent<Sprite>();
  face->SetVisible(false);
  frame();
  moveTo(kInside);
  frame();
  frame();
  face->SetVisible(true);
  frame();
  frame();
  ASSERT_EQ(button->GetCursorState(), OverState::Off);
  for (int click = 1; click <= 2; ++click)
  {
    pressAndRelease();
    frame();
    frame();
    EXPECT_TRUE(clicked()) << "click " << click << " on a button shown under the pointer";
    frame();
  }
  ::Window::Get().FlushPacedInput();
}

// Reproducer: the button the pointer rested on stayed hovered after the
// pointer left the window (its last position lay on it), and a controller's
// confirm (Space on the menu) pressed it.  A pointer that leaves the window
// hovers nothing: the button goes away and off, and the confirm presses
// nothing; the pointer's next move there hovers it again.
TEST_F(Buttons, APointerThatLeavesTheWindowHoversNothing)
{
  Platform::InputInjector inject = WindowInput();
  const auto frame = [this] { WindowFrame(); };
  inject.MouseMove(static_cast<int>(kInside.x), static_cast<int>(kInside.y));
  frame();
  frame();
  ASSERT_EQ(button->GetCursorState(), OverState::On);

  inject.MouseLeft();
  frame();
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseAway", "PlayStateUp"}));
  frame();
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOff", "PlayStateUp"}));
  EXPECT_EQ(Look(), "Up");
  button->SetControllerPressed(true);
  frame();
  frame();
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOff", "PlayStateUp"}));
  button->SetControllerPressed(false);

  inject.MouseMove(static_cast<int>(kInsideToo.x), static_cast<int>(kInsideToo.y));
  frame();
  frame();
  EXPECT_EQ(button->GetCursorState(), OverState::On);
  ::Window::Get().FlushPacedInput();
}

TEST_F(Buttons, AwayGoesOffOrBackOntoWithoutAnEvent)
{
  Frame(kOutside, true, false);
  button->SetCursorState(OverState::Away);
  Frame(kOutside, true, false);
  EXPECT_EQ(button->GetCursorState(), OverState::Off);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOff", "PlayStateUp"}));
  button->SetCursorState(OverState::Away);
  Frame(kInside, true, false);
  EXPECT_EQ(button->GetCursorState(), OverState::Onto);
  EXPECT_EQ(JournalNames(), (Names{"PlayStateUp"}));
}

TEST_F(Buttons, WithTheInterfaceSwitchedOffButtonsShowTheirUpLookAndSendNothing)
{
  Frame(kInside, true, false);
  Frame(kInside, false, false);
  ASSERT_EQ(Look(), "Over");
  UIManager::SetEnabled(false);
  for (int i = 0; i < 3; ++i)
  {
    Frame(i % 2 ? kInside : kInsideToo, true, i == 1);
    EXPECT_TRUE(Journal().empty()) << i;
    EXPECT_EQ(Look(), "Up") << i;
  }
  EXPECT_EQ(button->GetState(), ButtonState::Up);
  EXPECT_FALSE(RawInput::Get().IsDown(Input::Mouse_Left)) << "input is ignored as well";
  UIManager::SetEnabled(true);
  Frame(kInside, false, false);
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateUp"}));
}

TEST_F(Buttons, AHiddenSpriteDisablesTheButtonUntilItIsShownAgain)
{
  Frame(kInside, true, false);
  Frame(kInside, false, false);
  play->GetComponent<Sprite>()->SetVisible(false);
  Frame(kInside, false, false);
  EXPECT_EQ(JournalNames(), (Names{"RemoveButtonAction"}));
  EXPECT_TRUE(button->GetDisabled());
  EXPECT_FALSE(play->GetComponent<Text>()->IsVisible());
  Frame(kInside, false, true);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(Look(), "Up");

  play->GetComponent<Sprite>()->SetVisible(true);
  Frame(kInside, false, false);
  EXPECT_FALSE(button->GetDisabled());
  EXPECT_TRUE(play->GetComponent<Text>()->IsVisible());
  EXPECT_EQ(JournalNames(), (Names{"PlayMouseOn", "PlayStateUp"}));
}

TEST_F(Buttons, LooksByRenderModeAndTheLabelsAlignment)
{
  Text* label = play->GetComponent<Text>();
  EXPECT_EQ(label->GetHorizontalAllignment(), TextHorizontalAllignment::Center);
  EXPECT_EQ(label->GetVerticalAllignment(), TextVerticalAllignment::Center);
  button->m_TextOverFillColor = Math::Color(1.0f, 0.0f, 0.0f, 1.0f);
  button->m_OverAnimation = "Glow";
  button->m_TextureUpPath = "TexturesUI/Up.png";
  button->m_TextureUpSourceRect = Math::Vector4D(0, 60, 200, 120);
  Sprite* sprite = play->GetComponent<Sprite>();

  button->SetRenderMode(ButtonRenderMode::Texture);
  Frame(kOutside, true, false);
  EXPECT_EQ(sprite->GetRenderMode(), SpriteRenderMode::Texture);
  EXPECT_EQ(sprite->GetTexture(), "TexturesUI/Up.png");
  EXPECT_FLOAT_EQ(sprite->GetTextureSourceRect().y, 60.0f);

  button->SetRenderMode(ButtonRenderMode::Animation);
  Frame(kInside, true, false);
  Frame(kInside, false, false);
  EXPECT_EQ(sprite->GetRenderMode(), SpriteRenderMode::Animation);
  EXPECT_EQ(sprite->GetAnimation(), "Glow");
  EXPECT_TRUE(label->GetFillColor() == Math::Color(1.0f, 0.0f, 0.0f, 1.0f));

  // A mode outside the enumeration shows the fill colours.
  button->SetRenderMode(static_cast<ButtonRenderMode>(9));
  Frame(kInside, false, false);
  EXPECT_EQ(sprite->GetRenderMode(), SpriteRenderMode::Color);
  EXPECT_TRUE(sprite->GetColor() == button->m_OverFillColor);

  // A clone starts fresh with the same looks.
  button->SetSelected(true);
  const auto clone = button->Clone();
  const auto* copy = static_cast<const Button*>(clone.get());
  EXPECT_TRUE(copy->m_TextOverFillColor == button->m_TextOverFillColor);
  EXPECT_EQ(copy->GetRenderMode(), button->GetRenderMode());
  EXPECT_FALSE(copy->IsSelected());
  EXPECT_EQ(copy->GetCursorState(), OverState::Off);
}
}
