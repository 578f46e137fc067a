// Button graphs on a form: navigation between buttons and sliders by stick,
// D-pad and keyboard player, the 30-degree cone, the repeat delay in
// simulated frame time, the confirm button, the mouse taking the selection,
// switching by the form's and the panel's "Disabled", and the text form of
// the links.
#include "UiTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/EventManager.h"
#include "engine/GenericEvents.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/RawInput.h"
#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Serializer.h"
#include "ui/Button.h"
#include "ui/ButtonGraph.h"
#include "ui/Draggable.h"
#include "ui/Form.h"
#include "ui/Panel.h"
#include "ui/PivotTransform.h"
#include "ui/Slider.h"
#include "ui/Sprite.h"
#include "ui/Text.h"
#include "ui/UIManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace UiTest;

constexpr float kDegree = 3.14159265f / 180.0f;

// A button archetype of the name (PivotTransform, Sprite, Button), or a part
// of the navigation slider.
void EnsureArchetype(const std::string& name, bool button = true, bool draggable = false)
{
  if (Engine::ArchetypeManager::Find(name) != 0)
    return;
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName(name);
  auto transform = std::make_unique<PivotTransform>();
  transform->m_scale = Math::Vector2D(40, 20);
  archetype->AddComponentUninitialized(std::move(transform));
  archetype->AddComponentUninitialized(std::make_unique<Sprite>());
  if (button)
    archetype->AddComponentUninitialized(std::make_unique<Button>());
  if (draggable)
    archetype->AddComponentUninitialized(std::make_unique<Draggable>());
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}

// A slider widget named "NavVolume" built from the parts above.
void EnsureSliderArchetype()
{
  if (Engine::ArchetypeManager::Find("NavVolume") != 0)
    return;
  EnsureArchetype("NavCap", false);
  EnsureArchetype("NavKnob", true, true);
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName("NavVolume");
  auto transform = std::make_unique<PivotTransform>();
  transform->m_scale = Math::Vector2D(200, 20);
  archetype->AddComponentUninitialized(std::move(transform));
  auto slider = std::make_unique<Slider>();
  slider->m_startCapName = slider->m_endCapName = "NavCap";
  slider->m_midUnfilledName = slider->m_midFilledName = "NavCap";
  slider->m_knobName = "NavKnob";
  archetype->AddComponentUninitialized(std::move(slider));
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}

ButtonGraphInfo Link(const std::string& from, const std::string& to, Math::Vector2D direction)
{
  return ButtonGraphInfo{from, to, direction};
}

class ButtonGraphs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PrepareInterfaceEnvironment();
    UIManager::SetEnabled(true);
    menu = Engine::SpaceManager::Get().GetSpace(2);
    if (!menu->GetSystem<Graphics::GraphicsSpace>())
      menu->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                      &Meta::TypeOf<Graphics::GraphicsSpace>());
    for (const char* name : {"NavA", "NavB", "NavC", "NavD"})
      EnsureArchetype(name);
    EnsureSliderArchetype();
  }

  void TearDown() override
  {
    menu->DestroyAllGameObjects();
    CaptureLog([&] { menu->GarbageCollectObjects(); });
  }

  // A form holding the widgets of the archetype names, with a button graph
  // of the links; enabled (so navigating) unless `enable` is false.
  ButtonGraph* MakeGraph(const std::vector<std::string>& widgets,
                         const std::vector<ButtonGraphInfo>& links, bool enable = true)
  {
    auto object = std::make_unique<GameObject>();
    object->SetName("NavMenu");
    auto transform = std::make_unique<PivotTransform>();
    transform->m_scale = Math::Vector2D(400, 300);
    object->AddComponentUninitialized(std::move(transform));
    object->AddComponentUninitialized(std::make_unique<Sprite>());
    auto form = std::make_unique<Form>();
    form->m_objects = widgets;
    object->AddComponentUninitialized(std::move(form));
    auto graph = std::make_unique<ButtonGraph>();
    graph->m_Graph = links;
    object->AddComponentUninitialized(std::move(graph));
    GameObject* added = nullptr;
    CaptureLog([&] { added = menu->AddObject(std::move(object), true); });
    form_ = added->GetComponent<Form>();
    if (enable)
      form_->SetDisabled(false);
    return added->GetComponent<ButtonGraph>();
  }

  Button* ButtonOf(const std::string& name) const
  {
    GameObject* widget = form_->GetGameObject(name);
    return widget ? widget->GetComponent<Button>() : nullptr;
  }

  // One logic frame of `dt` seconds in which `player` pushes the stick (its
  // "Move" vector) by `stick`; a zero push sends no vector event.
  void Frame(Math::Vector2D stick, float dt = 0.1f, int player = 0)
  {
    Engine::EventManager& events = menu->GetEventManager();
    if (stick.x != 0.0f || stick.y != 0.0f)
    {
      BoundInput input(player, stick, Math::Vector2D());
      events.SendEvent("InputUpdatePlayerVectors", &input);
    }
    GenericEvent::LogicUpdate logic(dt, 0.0f);
    events.SendEvent("LogicUpdate", &logic);
  }

  void Send(const std::string& name, int player)
  {
    BoundInput input(player, Math::Vector2D(), Math::Vector2D());
    menu->GetEventManager().SendEvent(name, &input);
  }

  Engine::Space* menu = nullptr;
  Form* form_ = nullptr;
};

TEST_F(ButtonGraphs, TheNeighbourTableHoldsEveryLinkBothWaysInLinkOrder)
{
  ButtonGraph* graph = MakeGraph(
    {"NavA", "NavB", "NavC"}, {Link("NavA", "NavB", {1, 0}), Link("NavC", "NavA", {0, 2})}, false);
  EXPECT_EQ(graph->GetCurrent(), "NavA");
  const std::vector<ButtonGraphLink>& a = graph->GetNeighbours("NavA");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].Name, "NavB");
  EXPECT_EQ(a[0].Direction, Math::Vector2D(1, 0));
  EXPECT_EQ(a[1].Name, "NavC");
  EXPECT_EQ(a[1].Direction, Math::Vector2D(0, -2));
  EXPECT_TRUE(graph->GetNeighbours("Nobody").empty());
  // Initialize selects nothing; the form has not switched the graph on.
  EXPECT_FALSE(graph->IsActive());
  EXPECT_FALSE(ButtonOf("NavA")->IsSelected());
}

TEST_F(ButtonGraphs, PushingRightGoesFromAToBAndLeftBackAndUpNowhere)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {1, 0})});
  Button* a = ButtonOf("NavA");
  Button* b = ButtonOf("NavB");
  ASSERT_TRUE(graph->IsActive());
  EXPECT_TRUE(a->IsSelected());
  EXPECT_EQ(a->GetCursorState(), OverState::On);

  Frame({0, 0.6f});
  EXPECT_EQ(graph->GetCurrent(), "NavA");
  Frame({}); // let go: the player is armed again
  Frame({0.6f, 0});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(a->GetCursorState(), OverState::Away);

  Frame({});
  Frame({-0.6f, 0});
  EXPECT_EQ(graph->GetCurrent(), "NavA");
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(b->GetCursorState(), OverState::Away);
}

TEST_F(ButtonGraphs, ALinkIsTakenWithinThirtyDegreesOfThePushAndTheFirstInListOrderWins)
{
  struct Case
  {
    float degrees;
    bool taken;
  };
  for (const Case& c : {Case{0, true}, Case{29, true}, Case{-29, true}, Case{31, false},
                        Case{-31, false}, Case{90, false}, Case{180, false}})
  {
    const Math::Vector2D direction(std::cos(c.degrees * kDegree), std::sin(c.degrees * kDegree));
    ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", direction * 3.0f)});
    graph->Navigate({1, 0}, 0);
    EXPECT_EQ(graph->GetCurrent(), c.taken ? "NavB" : "NavA") << c.degrees << " degrees";
    TearDown();
  }
  // Both links lie within the cone: the first one listed wins, though the
  // second is exactly in the pushed direction.
  const Math::Vector2D off25(std::cos(25 * kDegree), std::sin(25 * kDegree));
  ButtonGraph* graph = MakeGraph({"NavA", "NavB", "NavC"},
                                 {Link("NavA", "NavB", off25), Link("NavA", "NavC", {1, 0})});
  graph->Navigate({1, 0}, 0);
  EXPECT_EQ(graph->GetCurrent(), "NavB");
}

TEST_F(ButtonGraphs, ADotProductRoundedAboveOneStillTakesTheLink)
{
  // (3, 3) normalised has a dot product with itself just above 1 in floats,
  // where arccos has no value.
  Math::Vector2D unit(3, 3);
  unit.Normalize();
  ASSERT_GT(unit.DotProduct(unit), 1.0f);
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {3, 3})});
  graph->Navigate({3, 3}, 4);
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  // And the way back, along the negated direction.
  graph->Navigate({}, 4);
  graph->Navigate({-3, -3}, 4);
  EXPECT_EQ(graph->GetCurrent(), "NavA");
}

TEST_F(ButtonGraphs, AHeldStickMovesAtOnceThenEveryTwoTenthsOfASecond)
{
  ButtonGraph* graph = MakeGraph(
    {"NavA", "NavB", "NavC", "NavD"},
    {Link("NavA", "NavB", {1, 0}), Link("NavB", "NavC", {1, 0}), Link("NavC", "NavD", {1, 0})});
  // Frames of 0.1 s with the stick held at 0.6: moves in frames 1 and 3.
  const std::vector<std::string> expected = {"NavB", "NavB", "NavC"};
  for (const std::string& current : expected)
  {
    Frame({0.6f, 0}, 0.1f);
    EXPECT_EQ(graph->GetCurrent(), current);
  }
  EXPECT_FLOAT_EQ(graph->GetRepeatTimer(0), 0.2f);
  // Frames of 1/16 s: three of them (0.1875 s) are not enough, the fourth is.
  for (int frame = 1; frame <= 4; ++frame)
  {
    Frame({0.6f, 0}, 0.0625f);
    EXPECT_EQ(graph->GetCurrent(), frame < 4 ? "NavC" : "NavD") << frame;
  }
  // A short stick never moves and keeps the timer at 0; each player has his own.
  Frame({}, 0.05f);
  EXPECT_EQ(graph->GetRepeatTimer(0), 0.0f);
  Frame({-0.4f, 0}, 0.05f);
  EXPECT_EQ(graph->GetCurrent(), "NavD");
  EXPECT_EQ(graph->GetRepeatTimer(0), 0.0f);
  Frame({-0.6f, 0}, 0.05f, 2);
  EXPECT_EQ(graph->GetCurrent(), "NavC");
  EXPECT_FLOAT_EQ(graph->GetRepeatTimer(2), 0.2f);
  EXPECT_EQ(graph->GetRepeatTimer(0), 0.0f);
  // Releasing and pushing again moves at once.
  Frame({}, 0.01f, 2);
  Frame({-0.6f, 0}, 0.01f, 2);
  EXPECT_EQ(graph->GetCurrent(), "NavB");
}

TEST_F(ButtonGraphs, TheDPadAndArrowKeysNavigateUnlessAStickVectorHidesThem)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {0, -1})});
  // The keyboard player's arrow keys send the D-pad events.
  Send("InputGamepadDPadDownPressed", BoundInput::kKeyboardPlayer);
  Frame({});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  // A short stick vector of the same player in the same frame hides the D-pad
  // vector: the step only re-arms the player.  (A short "Move" gives way to
  // "Aim", whatever the length of that.)
  Frame({});
  Send("InputGamepadDPadUpPressed", BoundInput::kKeyboardPlayer);
  BoundInput shortAim(BoundInput::kKeyboardPlayer, Math::Vector2D(0.3f, 0),
                      Math::Vector2D(0.1f, 0));
  menu->GetEventManager().SendEvent("InputUpdatePlayerVectors", &shortAim);
  Frame({});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  EXPECT_EQ(graph->GetRepeatTimer(BoundInput::kKeyboardPlayer), 0.0f);
  // An index outside the five players is ignored.
  Send("InputGamepadDPadUpPressed", 7);
  Frame({});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  Send("InputGamepadDPadUpPressed", 1);
  Frame({});
  EXPECT_EQ(graph->GetCurrent(), "NavA");
}

TEST_F(ButtonGraphs, TheConfirmButtonPressesTheCurrentButtonAndItsReleaseNamesThePlayer)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {1, 0})});
  Button* a = ButtonOf("NavA");
  Button* b = ButtonOf("NavB");
  Send("InputGamepadButtonATriggered", 2);
  EXPECT_TRUE(a->GetControllerPressed());
  // Moving while it is held: the new button arrives pressed.
  Frame({0.6f, 0});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  EXPECT_FALSE(a->GetControllerPressed());
  EXPECT_TRUE(b->GetControllerPressed());
  Send("InputGamepadButtonAReleased", 2);
  EXPECT_FALSE(b->GetControllerPressed());
  EXPECT_EQ(b->GetControllerPlayer(), 2u);
}

TEST_F(ButtonGraphs, TheHoveredButtonOrTheSliderOfAHoveredKnobBecomesCurrent)
{
  ButtonGraph* graph =
    MakeGraph({"NavA", "NavB", "NavVolume"},
              {Link("NavA", "NavB", {1, 0}), Link("NavB", "NavVolume", {0, -1})});
  Button* a = ButtonOf("NavA");
  ButtonEvent hover;
  hover.m_ButtonName = "NavB";
  hover.m_ButtonObject = form_->GetGameObject("NavB");
  menu->GetEventManager().SendEvent("ButtonMouseOnto", &hover);
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  EXPECT_TRUE(ButtonOf("NavB")->IsSelected());
  // The mouse selects without forcing On: the button's own hover does that.
  EXPECT_EQ(ButtonOf("NavB")->GetCursorState(), OverState::Off);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(a->GetCursorState(), OverState::Away);

  // A slider's knob is no widget of the form; its slider is.
  GameObject* knob = form_->GetGameObject("NavVolume")->GetComponent<Slider>()->GetKnob();
  ASSERT_TRUE(knob);
  hover.m_ButtonName = knob->GetName();
  hover.m_ButtonObject = knob;
  menu->GetEventManager().SendEvent("ButtonMouseOnto", &hover);
  EXPECT_EQ(graph->GetCurrent(), "NavVolume");
  EXPECT_TRUE(knob->GetComponent<Button>()->IsSelected());
  EXPECT_FALSE(ButtonOf("NavB")->IsSelected());

  // A button of another menu (no owning widget) changes nothing.
  hover.m_ButtonName = "Elsewhere";
  hover.m_ButtonObject = nullptr;
  menu->GetEventManager().SendEvent("ButtonMouseOnto", &hover);
  EXPECT_EQ(graph->GetCurrent(), "NavVolume");
}

// Reproducer: Space on the menu pressed the button the pointer last rested
// on, though the pointer had left the window.  The widget the pointer chose
// is deselected once it leaves (keys go on from it; hovered again it is
// chosen again); one the keys chose stays.
TEST_F(ButtonGraphs, AWidgetThePointerChoseIsDroppedWhenThePointerLeavesTheWindow)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {1, 0})});
  RawInput& input = RawInput::Get();
  struct InWindowAgain
  {
    ~InWindowAgain() { RawInput::Get().SetMouseInWindow(true); }
  } inWindowAgain;
  const auto hover = [this](const std::string& name) {
    ButtonEvent event;
    event.m_ButtonName = name;
    event.m_ButtonObject = form_->GetGameObject(name);
    menu->GetEventManager().SendEvent("ButtonMouseOnto", &event);
  };

  // Chosen by the keys (the first widget): it stays.
  input.SetMouseInWindow(false);
  Frame({});
  EXPECT_TRUE(ButtonOf("NavA")->IsSelected());
  input.SetMouseInWindow(true);

  hover("NavB");
  Frame({});
  ASSERT_TRUE(ButtonOf("NavB")->IsSelected());
  input.SetMouseInWindow(false);
  Frame({});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  EXPECT_FALSE(ButtonOf("NavB")->IsSelected());
  EXPECT_EQ(ButtonOf("NavB")->GetCursorState(), OverState::Away);
  Send("InputGamepadButtonATriggered", 4);
  EXPECT_FALSE(ButtonOf("NavB")->GetControllerPressed());
  Send("InputGamepadButtonAReleased", 4);

  // Hovered again, it is chosen again; the keys go on from it.
  input.SetMouseInWindow(true);
  hover("NavB");
  EXPECT_TRUE(ButtonOf("NavB")->IsSelected());
  input.SetMouseInWindow(false);
  Frame({});
  ASSERT_FALSE(ButtonOf("NavB")->IsSelected());
  Frame({-0.6f, 0});
  EXPECT_EQ(graph->GetCurrent(), "NavA");
  EXPECT_TRUE(ButtonOf("NavA")->IsSelected());
  Send("InputGamepadButtonATriggered", 4);
  EXPECT_TRUE(ButtonOf("NavA")->GetControllerPressed());
  Send("InputGamepadButtonAReleased", 4);
}

TEST_F(ButtonGraphs, PushingSidewaysOnASliderStepsItAfterTheMove)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavVolume"}, {Link("NavA", "NavVolume", {1, 0})});
  Slider* slider = form_->GetGameObject("NavVolume")->GetComponent<Slider>();
  GameObject* knob = slider->GetKnob();
  graph->Navigate({1, 0}, 0);
  EXPECT_EQ(graph->GetCurrent(), "NavVolume");
  EXPECT_TRUE(knob->GetComponent<Button>()->IsSelected());
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.1f);
  graph->Navigate({}, 0);
  graph->Navigate({1, 0}, 0); // no neighbour to the right: only the step
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.2f);
  graph->Navigate({}, 0);
  graph->Navigate({-1, 0}, 0); // back to the button, which is no slider
  EXPECT_EQ(graph->GetCurrent(), "NavA");
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.2f);
  EXPECT_FALSE(knob->GetComponent<Button>()->IsSelected());
  EXPECT_EQ(knob->GetComponent<Button>()->GetCursorState(), OverState::Away);
}

TEST_F(ButtonGraphs, DisablingTheFormStopsNavigationAndEnablingSelectsTheFirstWidgetAgain)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {1, 0})});
  Engine::EventManager& events = menu->GetEventManager();
  const std::size_t listeners = events.CountBinds("LogicUpdate");
  graph->Navigate({1, 0}, 0);
  ASSERT_EQ(graph->GetCurrent(), "NavB");

  form_->SetDisabled(true);
  EXPECT_FALSE(graph->IsActive());
  EXPECT_EQ(events.CountBinds("LogicUpdate"), listeners - 1);
  EXPECT_EQ(events.CountBinds("InputGamepadDPadLeftPressed"), 0u);
  Frame({}, 0.5f);
  Frame({-0.6f, 0});
  EXPECT_EQ(graph->GetCurrent(), "NavB");
  // The selection flags stay as they were.
  EXPECT_TRUE(ButtonOf("NavB")->IsSelected());

  form_->SetDisabled(false);
  EXPECT_TRUE(graph->IsActive());
  EXPECT_EQ(graph->GetCurrent(), "NavA");
  EXPECT_TRUE(ButtonOf("NavA")->IsSelected());
  EXPECT_EQ(ButtonOf("NavA")->GetCursorState(), OverState::On);
  EXPECT_FALSE(ButtonOf("NavB")->IsSelected());
  EXPECT_EQ(ButtonOf("NavB")->GetCursorState(), OverState::Away);
  EXPECT_EQ(events.CountBinds("LogicUpdate"), listeners);

  // A form created disabled keeps its graph off.
  TearDown();
  auto object = std::make_unique<GameObject>();
  object->AddComponentUninitialized(std::make_unique<PivotTransform>());
  object->AddComponentUninitialized(std::make_unique<Sprite>());
  auto form = std::make_unique<Form>();
  form->SetDisabled(true);
  object->AddComponentUninitialized(std::move(form));
  object->AddComponentUninitialized(std::make_unique<ButtonGraph>());
  GameObject* added = nullptr;
  CaptureLog([&] { added = menu->AddObject(std::move(object), true); });
  EXPECT_FALSE(added->GetComponent<ButtonGraph>()->IsActive());
}

TEST_F(ButtonGraphs, APanelSwitchesTheGraphOnItsObject)
{
  auto object = std::make_unique<GameObject>();
  object->AddComponentUninitialized(std::make_unique<PivotTransform>());
  object->AddComponentUninitialized(std::make_unique<Panel>());
  auto graph = std::make_unique<ButtonGraph>();
  graph->m_Graph = {Link("NavA", "NavB", {1, 0})};
  object->AddComponentUninitialized(std::move(graph));
  GameObject* added = nullptr;
  CaptureLog([&] { added = menu->AddObject(std::move(object), true); });
  ButtonGraph* panelGraph = added->GetComponent<ButtonGraph>();
  for (bool disabled : {false, true, false})
  {
    added->GetComponent<Panel>()->SetDisabled(disabled);
    EXPECT_EQ(panelGraph->IsActive(), !disabled);
  }
  // Without a form nothing is selected, but the current name still moves.
  panelGraph->Navigate({1, 0}, 3);
  EXPECT_EQ(panelGraph->GetCurrent(), "NavB");
}

TEST_F(ButtonGraphs, ACopyHoldsTheLinksAndTheTableAndStartsSwitchedOff)
{
  ButtonGraph* graph = MakeGraph({"NavA", "NavB"}, {Link("NavA", "NavB", {1, 0})});
  std::unique_ptr<Component> copy = graph->Clone();
  auto* copied = static_cast<ButtonGraph*>(copy.get());
  EXPECT_EQ(copied->m_Graph, graph->m_Graph);
  EXPECT_EQ(copied->GetNeighbours("NavB").size(), 1u);
  EXPECT_EQ(copied->GetCurrent(), "NavA");
  EXPECT_FALSE(copied->IsActive());
  EXPECT_EQ(copied->GetOwner(), nullptr);
}

// ---- the text form of the links --------------------------------------------

std::string WriteLinks(const std::vector<ButtonGraphInfo>& links)
{
  Util::Serializer serializer;
  serializer.OpenWriteText("links.txt");
  serializer.WriteVariable("Graph", links);
  return serializer.GetText();
}

TEST(ButtonGraphText, LinksAreWrittenInTheirOwnFormAndReadBackExactly)
{
  const std::vector<ButtonGraphInfo> links = {
    Link("A", "B", {0, -1}),
    Link("Say \"hi\"", "C:\\new\\path", {0.25f, 3.5f}),
  };
  const std::string text = WriteLinks(links);
  EXPECT_EQ(text.substr(0, text.find(",\n") + 2), "Graph \n{\n  { \"A\" \"B\" { 0 -1 } },\n");
  Util::Serializer serializer;
  serializer.OpenReadText(text.substr(text.find('\n')), "links.txt");
  std::vector<ButtonGraphInfo> read;
  Util::ValueText<std::vector<ButtonGraphInfo>>::Read(serializer, read);
  EXPECT_EQ(read, links);
}

TEST(ButtonGraphText, TheComponentReadsItsGraphWithFreeBlanksAndStopsAtAMalformedLink)
{
  const Meta::Member* member = Meta::TypeOf<ButtonGraph>().GetMember("Graph");
  ASSERT_TRUE(member);
  EXPECT_TRUE(member->IsSerialized());
  EXPECT_FALSE(member->IsExposed());

  ButtonGraph graph;
  Util::Serializer serializer;
  serializer.OpenReadText("{\n  Graph\n  {\n    {\"Play\"\n\"Quit\"{0 -1}},\n"
                          "    { \"Quit\" \"Volume\" { 1 0 } }\n  }\n}\n",
                          "menu.txt");
  serializer.ReadObject(graph);
  ASSERT_EQ(graph.m_Graph.size(), 2u);
  EXPECT_EQ(graph.m_Graph[0], Link("Play", "Quit", {0, -1}));
  EXPECT_EQ(graph.m_Graph[1], Link("Quit", "Volume", {1, 0}));

  // Unquoted names are no link: the list ends there with a failed stream.
  for (const char* malformed :
       {"{ { Play Quit { 0 1 } } }", "{ { \"Play\" \"Quit\" 0 1 } }", "{ { \"Play\" { 0 1 } } }"})
  {
    Util::Serializer bad;
    bad.OpenReadText(malformed, "bad.txt");
    std::vector<ButtonGraphInfo> read;
    CaptureLog([&] { Util::ValueText<std::vector<ButtonGraphInfo>>::Read(bad, read); });
    EXPECT_TRUE(read.empty()) << malformed;
    EXPECT_FALSE(static_cast<bool>(bad.stream)) << malformed;
  }
}
}
