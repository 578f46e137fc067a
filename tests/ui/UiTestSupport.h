#pragma once
// Shared helpers of the 2D layer tests: the fixture data folder, spaces with
// a graphics space, interface objects, one drawn frame and its pixels.
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/HudTest.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class Sprite;
class PivotTransform;

namespace UiTest
{
const std::string kTestDir = EMBERHOLLOW_TEST_DIR;

using Rgba = TestSupport::Rgba;

// Runs the program on a copy of the sample data whose "Level" game state is
// the checking script `script` of the test folder, in a window (not full
// screen) whose back buffer has its size; frame 30 is captured into the
// folder.
TestSupport::ProgramRun RunLevelCheck(const TestSupport::ProgramFolder& folder,
                                      const std::string& script);

// The window's client size as a checking script printed it, in the line
// "check window <width> <height>"; zeros when it printed none.
struct WindowSize
{
  int width = 0;
  int height = 0;
};

// A presented frame that the program captured, read at points of its window
// (device-independent pixels), whose size the checking script printed.
class WindowFrame
{
public:
  WindowFrame(const std::filesystem::path& file, const std::string& output);

  // False when the picture could not be read.
  bool Loaded() const { return m_Frame.Loaded(); }
  const WindowSize& Window() const { return m_Window; }
  Rgba At(float x, float y) const;

private:
  TestSupport::CapturedFrame m_Frame;
  WindowSize m_Window;
};

using TestSupport::CaptureLog;
using TestSupport::PrepareInterfaceEnvironment;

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
