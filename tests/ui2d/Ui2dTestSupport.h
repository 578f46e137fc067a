#pragma once
// Shared helpers of the 2D layer tests: the fixture data folder, spaces with
// a graphics space, interface objects, one drawn frame and its pixels.
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class Sprite;
class PivotTransform;

namespace Ui2dTest
{
const std::string kTestDir = EMBERHOLLOW_TEST_DIR;

struct Rgba
{
  int r, g, b, a;
};
bool operator==(const Rgba& x, const Rgba& y);
std::ostream& operator<<(std::ostream& stream, const Rgba& pixel);

// Reports keep coming (no site is silenced) and go to standard output;
// the window reports 1024 x 576 client pixels at scale 1.
void PrepareEnvironment();
// Standard output while `action` runs (reports included).
std::string Capture(const std::function<void()>& action);

// A space (index 0 Level, 1 HUD, 2 Menu) with a graphics space.
std::unique_ptr<Engine::Space> MakeSpace(unsigned index);

// An object with a PivotTransform at `corner` (top-left, 1 DIP per pixel)
// of `size`, and a Sprite in Color mode; `zOrder` is set before the sprite
// is filed.  Initialised in the space.
GameObject* AddSpriteObject(Engine::Space& space, Math::Point2D corner, Math::Vector2D size,
                            const Math::Color& color, float zOrder = 0.0f);
Sprite* SpriteOf(GameObject* object);

// The graphics spaces update (queueing their maps) in the order given, then
// the renderer draws one frame of the layer.
void DrawFrame(std::initializer_list<Engine::Space*> spaces);
// A pixel of the layer after the last frame, straight alpha.
Rgba LayerPixel(int x, int y);
}
