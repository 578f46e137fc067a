/*
 * Builds small scenes for the 2D layer tests and reads back what was drawn. A test prepares the
 * environment, makes spaces, adds sprite objects to them, draws a frame and then compares single
 * pixels. The log, the window and the renderer are shared by the whole process, while the spaces
 * belong to the test that made them. Pixels are read from the renderer's current target, so
 * DrawFrame has to come before LayerPixel.
 */
#include "Ui2dTestSupport.h"

#include "core/GameLog.h"
#include "engine/FrameRateController.h"
#include "graphics/GraphicsSpace.h"
#include "input/Window.h"
#include "platform/Canvas2D.h"
#include "reflection/TypeOf.h"
#include "ui/D2DGraphics.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"

#include <cstdlib>
#include <ostream>

namespace Ui2dTest
{
bool operator==(const Rgba& x, const Rgba& y)
{
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// Lets a failed pixel comparison print the four channels as numbers.
std::ostream& operator<<(std::ostream& stream, const Rgba& pixel)
{
  return stream << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ", " << pixel.a << ")";
}

void PrepareEnvironment()
{
  setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
  // The log is opened once per process, however many tests call this; the report answer and the
  // window metrics are set anew on each call.
  static bool opened = false;
  if (!opened)
  {
    GameLog::Get().Open("");
    opened = true;
  }
  ::Window::Get().SetMetrics(1024, 576, 1.0f, 1.0f);
}

std::string Capture(const std::function<void()>& action)
{
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

std::unique_ptr<Engine::Space> MakeSpace(unsigned index)
{
  auto space = std::make_unique<Engine::Space>(index);
  space->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                   &Meta::TypeOf<Graphics::GraphicsSpace>());
  return space;
}

GameObject* AddSpriteObject(Engine::Space& space, Math::Point2D corner, Math::Vector2D size,
                            const Math::Color& color, float zOrder)
{
  auto object = std::make_unique<GameObject>();
  auto transform = std::make_unique<PivotTransform>();
  transform->m_position = corner;
  transform->m_scale = size;
  // The components join uninitialised and fully set up; AddObject then receives the finished
  // object.
  object->AddComponentUninitialized(std::move(transform));
  auto sprite = std::make_unique<Sprite>();
  sprite->SetColor(color);
  sprite->SetZOrder(zOrder);
  object->AddComponentUninitialized(std::move(sprite));
  return space.AddObject(std::move(object), true);
}

Sprite* SpriteOf(GameObject* object)
{
  // A null object gives a null sprite, so lookups can be chained without a check.
  return object ? object->GetComponent<Sprite>() : nullptr;
}

void DrawFrame(std::initializer_list<Engine::Space*> spaces)
{
  for (Engine::Space* space : spaces)
    space->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  Graphics::D2DGraphics::Get().Draw();
}

Rgba LayerPixel(int x, int y)
{
  // Without a render target the result is (0, 0, 0, 0), the same as a fully transparent pixel.
  uint8_t rgba[4] = {};
  if (Platform::Canvas2D* target = Graphics::D2DGraphics::Get().GetRenderTarget())
    target->ReadPixel(x, y, rgba);
  return Rgba{rgba[0], rgba[1], rgba[2], rgba[3]};
}
}
