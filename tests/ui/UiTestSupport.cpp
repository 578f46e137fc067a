/*
 * Builds small interface scenes in memory and reads back the pixels they draw, or runs the whole
 * program and samples the frame it captured. In memory, a space from MakeSpace takes objects from
 * AddSpriteObject, DrawFrame updates and draws it, and LayerPixel then reads the shared
 * D2DGraphics target. For the program, RunLevelCheck's output and captured picture go into a
 * WindowFrame.
 */
#include "UiTestSupport.h"

#include "engine/FrameRateController.h"
#include "graphics/GraphicsSpace.h"
#include "platform/Canvas2D.h"
#include "reflection/TypeOf.h"
#include "ui/D2DGraphics.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"

#include <sstream>

namespace UiTest
{
TestSupport::ProgramRun RunLevelCheck(const TestSupport::ProgramFolder& folder,
                                      const std::string& script)
{
  folder.CopySampleDataWith(TestSupport::kLevelState, kTestDir + "/" + script);
  folder.WriteWindowedSettings();
  return folder.Run(TestSupport::ProgramOptions::Capturing({30}));
}

namespace
{
// The numbers are read from just past the prefix: "check window 800 600" gives 800 by 600.
WindowSize CheckedWindowSize(const std::string& output)
{
  const std::string start = "check window ";
  const std::string line = TestSupport::CheckLine(output, start);
  WindowSize size;
  if (!line.empty())
    std::istringstream(line.substr(start.size())) >> size.width >> size.height;
  return size;
}
}

WindowFrame::WindowFrame(const std::filesystem::path& file, const std::string& output)
  : m_Frame(file), m_Window(CheckedWindowSize(output))
{
}

Rgba WindowFrame::At(float x, float y) const
{
  return m_Frame.AtWindowPoint(x, y, m_Window.width, m_Window.height);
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
  // Both components go in uninitialised, so the sprite already has its ZOrder when AddObject
  // initialises the object. The space then owns it, and the returned pointer only borrows it.
  object->AddComponentUninitialized(std::move(transform));
  auto sprite = std::make_unique<Sprite>();
  sprite->SetColor(color);
  sprite->SetZOrder(zOrder);
  object->AddComponentUninitialized(std::move(sprite));
  return space.AddObject(std::move(object), true);
}

Sprite* SpriteOf(GameObject* object)
{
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
  // Without a render target the zeros stay, which reads as a fully transparent pixel.
  uint8_t rgba[4] = {};
  if (Platform::Canvas2D* target = Graphics::D2DGraphics::Get().GetRenderTarget())
    target->ReadPixel(x, y, rgba);
  return Rgba{rgba[0], rgba[1], rgba[2], rgba[3]};
}
}
