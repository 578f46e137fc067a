// Sliders built from part archetypes: limited values announced once, notch
// snapping and stepping, the knob's text, a track of no width, notches
// changed after start, an unknown part archetype, and quick drags of the
// knob through the window's messages.
#include "UiTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/EventManager.h"
#include "engine/Manager.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/InputInjection.h"
#include "support/PointerSteps.h"
#include "ui/Button.h"
#include "ui/Draggable.h"
#include "ui/PivotTransform.h"
#include "ui/Slider.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace
{
using namespace UiTest;

std::vector<float>& Announced()
{
  static std::vector<float> values;
  return values;
}

class ValueBind : public Engine::EventManager::EventBind
{
public:
  explicit ValueBind(const void* receiver) : EventBind(receiver) {}
  void Call(Event* event) override
  {
    const auto* slider = static_cast<const SliderEvent*>(event);
    EXPECT_EQ(slider->m_Notch, -1);
    Announced().push_back(slider->m_Value);
  }
};

// A part archetype: a PivotTransform of the size and a Sprite; the knob also
// has a Text, a Button and a Draggable.
void EnsurePart(const std::string& name, Math::Vector2D size, bool knob)
{
  if (Engine::ArchetypeManager::Find(name) != 0)
    return;
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName(name);
  auto transform = std::make_unique<PivotTransform>();
  transform->m_scale = size;
  archetype->AddComponentUninitialized(std::move(transform));
  archetype->AddComponentUninitialized(std::make_unique<Sprite>());
  if (knob)
  {
    archetype->AddComponentUninitialized(std::make_unique<Text>());
    archetype->AddComponentUninitialized(std::make_unique<Button>());
    archetype->AddComponentUninitialized(std::make_unique<Draggable>());
  }
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}

class Sliders : public TestSupport::HudTest
{
protected:
  void SetUp() override
  {
    HudTest::SetUp();
    EnsurePart("SliderCap", Math::Vector2D(10, 20), false);
    EnsurePart("SliderTrack", Math::Vector2D(10, 20), false);
    EnsurePart("SliderKnob", Math::Vector2D(10, 20), true);
    Engine::Manager::Get().GetEventManager().AddBind("VolumeValueUpdated",
                                                     std::make_unique<ValueBind>(this));
    Announced().clear();
  }

  void TearDown() override
  {
    Engine::Manager::Get().GetEventManager().DisconnectReceiver(this);
    HudTest::TearDown();
  }

  // A slider named Volume at (100, 100), `width` wide: caps of 10 leave a
  // track of width - 20.
  Slider* MakeSlider(float width, bool notches = false, unsigned count = 2,
                     const std::string& knob = "SliderKnob", std::string* reports = nullptr)
  {
    auto object = std::make_unique<GameObject>();
    object->SetName("Volume");
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position = Math::Point2D(100, 100);
    transform->m_scale = Math::Vector2D(width, 20);
    object->AddComponentUninitialized(std::move(transform));
    auto slider = std::make_unique<Slider>();
    slider->m_startCapName = "SliderCap";
    slider->m_endCapName = "SliderCap";
    slider->m_midUnfilledName = "SliderTrack";
    slider->m_midFilledName = "SliderTrack";
    slider->m_knobName = knob;
    slider->SetUsingNotches(notches);
    slider->SetNotches(count);
    object->AddComponentUninitialized(std::move(slider));
    return AddToHud(std::move(object), reports)->GetComponent<Slider>();
  }

  void Frame()
  {
    CaptureLog([&] { UpdateWidgets(Graphics::WidgetList::Sliders); });
  }

  std::string KnobText(const Slider& slider)
  {
    return slider.GetKnob()->GetComponent<Text>()->GetText();
  }

  Engine::Space* hud = nullptr;
  Graphics::GraphicsSpace* graphics = nullptr;
};

TEST_F(Sliders, AValueIsLimitedAndAnnouncedOnceOnTheNextUpdate)
{
  Slider* slider = MakeSlider(200);
  Frame(); // the first update announces the stored value 0
  Announced().clear();
  const struct
  {
    float set, limited;
    const char* text;
  } cases[] = {{1.7f, 1.0f, "1.000000"}, {-0.2f, 0.0f, "0.000000"}, {0.25f, 0.25f, "0.250000"}};
  for (const auto& c : cases)
  {
    Announced().clear();
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->GetValue(), c.limited) << c.set;
    Frame();
    Frame();
    EXPECT_EQ(Announced(), std::vector<float>{c.limited}) << c.set;
    EXPECT_NEAR(slider->GetValue(), c.limited, 1e-6f) << c.set;
    EXPECT_EQ(KnobText(*slider), c.text) << c.set;
  }
}

TEST_F(Sliders, NotchesSnapAndStep)
{
  Slider* slider = MakeSlider(200, true, 5);
  EXPECT_EQ(slider->GetNotchValues(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  slider->SetValue(0.375f);
  slider->IncrementSlider();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  slider->SetValue(0.375f);
  slider->DecrementSlider();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
  slider->DecrementSlider();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
  slider->SetValue(1.0f);
  slider->IncrementSlider();
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);

  slider->SetValue(0.375f); // equally near 0.25 and 0.5: the earlier wins
  Frame();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
  EXPECT_EQ(KnobText(*slider), "0.250000");

  // Changing the count after start builds the notches again.
  slider->SetNotches(3);
  EXPECT_EQ(slider->GetNotchValues(), (std::vector<float>{0, 0.5f, 1}));
}

TEST_F(Sliders, OneNotchBecomesTwoAndTheStepWithoutNotchesStopsAtOne)
{
  Slider* notched = MakeSlider(200, true, 1);
  EXPECT_EQ(notched->GetNotches(), 2u);
  EXPECT_EQ(notched->GetNotchValues(), (std::vector<float>{0, 1}));
  Slider* plain = MakeSlider(200);
  plain->SetValue(0.95f);
  plain->IncrementSlider();
  EXPECT_FLOAT_EQ(plain->GetValue(), 1.0f);
  plain->IncrementSlider();
  EXPECT_FLOAT_EQ(plain->GetValue(), 1.0f);
}

TEST_F(Sliders, ATrackWithoutWidthKeepsTheValue)
{
  Slider* slider = MakeSlider(20); // the caps fill it all
  slider->SetValue(0.5f);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(KnobText(*slider), "0.500000");
}

TEST_F(Sliders, AnUnknownPartArchetypeIsReportedAndTheSliderStaysStill)
{
  std::string output;
  Slider* slider = MakeSlider(200, false, 2, "NoSuchKnob", &output);
  EXPECT_NE(output.find("NoSuchKnob"), std::string::npos);
  EXPECT_EQ(slider->GetKnob(), nullptr);
  slider->SetValue(0.5f);
  Frame();
  EXPECT_TRUE(Announced().empty());

  std::unique_ptr<Component> copy = slider->Clone();
  EXPECT_FLOAT_EQ(static_cast<Slider*>(copy.get())->GetValue(), 0.5f);
}
}

namespace
{
TEST_F(Sliders, ClickingTheTrackCentresTheKnobOnThePointerAndADisabledSliderIgnoresIt)
{
  Slider* slider = MakeSlider(200);
  Frame();
  RawInput& raw = RawInput::Get();
  raw.SetMousePosition(Math::Point2D(200, 110));
  raw.KeyDown(Input::Mouse_Left);
  slider->SetDisabled(true);
  Frame();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
  slider->SetDisabled(false);
  Frame();
  raw.KeyUp(Input::Mouse_Left);
  // Knob 10 wide: its corner goes to 195 on a track from 100 to 280.
  EXPECT_NEAR(slider->GetValue(), 95.0f / 180.0f, 1e-5f);
}
}

namespace
{
// A drag of the knob through the window's messages, made as quick as a hand
// or a slow frame makes it, ends where the button was released.
TEST_F(Sliders, AKnobDraggedWithinAFrameOrTwoEndsWhereReleased)
{
  // From the knob at the track's start along the track.
  const std::vector<Math::Point2D> points = {{105, 110}, {150, 110}, {195, 110}};
  Slider* slider = MakeSlider(200);
  ::Window& window = ::Window::Get();
  if (!window.IsInitialized())
    window.Initialize();
  window.PumpMessages();
  window.FlushPacedInput();
  Platform::InputInjector inject(*window.GetPlatformWindow());
  const auto frame = [this] {
    ::Window::Get().Update(1.0f / 60.0f);
    UpdateWidgets(Graphics::WidgetList::Draggables);
    Frame();
  };
  for (const TestSupport::NamedSteps& c : TestSupport::QuickDrags())
  {
    slider->SetValue(0.0f);
    frame();
    ASSERT_FLOAT_EQ(slider->GetValue(), 0.0f) << c.name;
    TestSupport::PlayPointerSteps(inject, c.steps, points, [&](char) { frame(); });
    for (int i = 0; i < 4; ++i)
      frame();
    // The knob's corner 5 left of the pointer: 190 on a track from 100 to 280.
    EXPECT_NEAR(slider->GetValue(), 0.5f, 1e-5f) << c.name;
    ASSERT_FALSE(Announced().empty()) << c.name;
    EXPECT_NEAR(Announced().back(), 0.5f, 1e-5f) << c.name;
  }
  window.FlushPacedInput();
}
}
