#pragma once
// Tests of interface widgets in the engine's HUD space: the 2D test
// environment, the HUD with a graphics space, objects added to it, a
// synthetic mouse and one frame of a widget list.
#include "graphics/UiWidget.h"
#include "math/Point2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class GameObject;
namespace Engine
{
class Space;
}
namespace Graphics
{
class GraphicsSpace;
}

namespace TestSupport
{
// Reports keep coming (no site is silenced) and go to standard output;
// the window reports 1024 x 576 client pixels at scale 1.
void PrepareInterfaceEnvironment();

// The engine's HUD space (index 1), given a graphics space when it has none,
// with the raw input reset at both ends; every object of the HUD goes after
// the test.
class HudTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // The object added to the HUD and initialised; what that reported goes to
  // `reports` when given.
  GameObject* AddToHud(std::unique_ptr<GameObject> object, std::string* reports = nullptr);
  // The raw input of one frame: the pointer at `at` and the left button
  // down or up (a press or release when that changes).
  static void SetMouse(const Math::Point2D& at, bool down);
  // One frame of the graphics space's widgets of the list.
  void UpdateWidgets(Graphics::WidgetList list);

  Engine::Space* hud = nullptr;
  Graphics::GraphicsSpace* graphics = nullptr;
};
}
