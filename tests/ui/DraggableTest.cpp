// A draggable driven by a synthetic mouse, frame by frame: the press is
// armed with the grab offset where it was made, then the element follows
// the pointer (also off the element) inside its bounds, to where a press of
// only two frames was let go; disabling ends a drag.
#include "UiTestSupport.h"

#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/RawInput.h"
#include "ui/Draggable.h"
#include "ui/PivotTransform.h"

namespace
{
using namespace UiTest;

class Draggables : public TestSupport::HudTest
{
protected:
  void SetUp() override
  {
    HudTest::SetUp();
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position = Math::Point2D(100, 100);
    transform->m_scale = Math::Vector2D(50, 20);
    object->AddComponentUninitialized(std::move(transform));
    object->AddComponentUninitialized(std::make_unique<Draggable>());
    knob = AddToHud(std::move(object));
    draggable = knob->GetComponent<Draggable>();
  }

  // One frame with the pointer at `at` and the left button down or up.
  void Frame(Math::Point2D at, bool down)
  {
    SetMouse(at, down);
    UpdateWidgets(Graphics::WidgetList::Draggables);
  }

  Math::Point2D Corner() { return knob->GetComponent<PivotTransform>()->GetPosition(); }

  GameObject* knob = nullptr;
  Draggable* draggable = nullptr;
};

TEST_F(Draggables, TheElementFollowsThePointerFromTheSecondFrameAlsoOffTheElement)
{
  struct
  {
    Math::Point2D at;
    bool down;
    DragState state;
    bool held;
    Math::Point2D corner;
  } frames[] = {
    {{110, 105}, true, DragState::Pressed, true, {100, 100}}, // armed, offset (-10, -5)
    {{110, 105}, true, DragState::Dragging, true, {100, 100}},
    {{130, 115}, true, DragState::Dragging, true, {120, 110}}, // follows
    {{400, 300}, true, DragState::Dragging, true, {390, 295}}, // off the element
    {{400, 300}, false, DragState::Released, true, {390, 295}},
    {{400, 300}, false, DragState::Idle, false, {390, 295}},
  };
  for (const auto& frame : frames)
  {
    const auto label = std::to_string(&frame - frames);
    Frame(frame.at, frame.down);
    EXPECT_EQ(draggable->GetState(), frame.state) << label;
    EXPECT_EQ(draggable->IsHeld(), frame.held) << label;
    EXPECT_EQ(Corner(), frame.corner) << label;
  }
}

// The grab offset is taken where the press was made: a press of two frames
// ends where the pointer is in its second frame, and moves nothing when the
// pointer stayed (a click).
TEST_F(Draggables, APressOfTwoFramesEndsWhereThePointerWasLetGo)
{
  const struct
  {
    const char* name;
    Math::Point2D second; // the pointer in the press's second frame
    Math::Point2D corner;
  } cases[] = {{"a click", {110, 105}, {100, 100}}, {"a quick drag", {140, 110}, {130, 105}}};
  for (const auto& c : cases)
  {
    knob->GetComponent<PivotTransform>()->SetScreenPosition(Math::Point2D(100, 100));
    Frame({110, 105}, true);
    Frame(c.second, true);
    Frame(c.second, false);
    Frame(c.second, false);
    EXPECT_EQ(Corner(), c.corner) << c.name;
    EXPECT_EQ(draggable->GetState(), DragState::Idle) << c.name;
  }
}

TEST_F(Draggables, BoundsClampOnlyOnceEnabled)
{
  draggable->SetBounds(100, 300, 50, 50);
  Frame({110, 105}, true);
  Frame({110, 105}, true);
  Frame({60, 205}, true);
  EXPECT_EQ(Corner(), Math::Point2D(50, 200)); // bounds stored, not switched on
  draggable->EnableBounds();
  const struct
  {
    Math::Point2D at;
    Math::Point2D corner;
  } moves[] = {{{60, 205}, {100, 50}}, {{210, 5}, {200, 50}}, {{900, 400}, {300, 50}}};
  for (const auto& move : moves)
  {
    Frame(move.at, true);
    EXPECT_EQ(Corner(), move.corner) << move.at.x;
  }
}

TEST_F(Draggables, DisablingDuringADragStopsItWhereItIs)
{
  Frame({110, 105}, true);
  Frame({110, 105}, true);
  Frame({120, 105}, true);
  draggable->SetDisabled(true);
  EXPECT_FALSE(draggable->IsHeld());
  EXPECT_EQ(draggable->GetState(), DragState::Idle);
  Frame({200, 200}, true);
  EXPECT_EQ(Corner(), Math::Point2D(110, 100));
}
}
