/*
 * Prepares the engine's shared HUD space for widget tests, feeds synthetic mouse input and steps
 * the widgets. SetUp must run first, since it fills the pointers that AddToHud, UpdateWidgets and
 * TearDown use. The space itself outlives a test, so TearDown clears its objects and the raw
 * input.
 */
#include "support/HudTest.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "reflection/TypeOf.h"
#include "support/EngineHelpers.h"

#include <cstdlib>

namespace TestSupport
{
void PrepareInterfaceEnvironment()
{
  setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
  // The flag lasts for the whole process, so the log is opened once however many tests call this.
  static bool opened = false;
  if (!opened)
  {
    GameLog::Get().Open("");
    opened = true;
  }
  ::Window::Get().SetMetrics(1024, 576, 1.0f, 1.0f);
}

void HudTest::SetUp()
{
  PrepareInterfaceEnvironment();
  hud = Engine::SpaceManager::Get().GetSpace(1);
  if (!hud->GetSystem<Graphics::GraphicsSpace>())
    hud->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                   &Meta::TypeOf<Graphics::GraphicsSpace>());
  graphics = hud->GetSystem<Graphics::GraphicsSpace>();
  RawInput::Get().Reset();
}

void HudTest::TearDown()
{
  hud->DestroyAllGameObjects();
  CaptureLog([&] { hud->GarbageCollectObjects(); });
  RawInput::Get().Reset();
}

GameObject* HudTest::AddToHud(std::unique_ptr<GameObject> object, std::string* reports)
{
  GameObject* added = nullptr;
  const std::string output = CaptureLog([&] { added = hud->AddObject(std::move(object), true); });
  if (reports)
    *reports = output;
  return added;
}

void HudTest::SetMouse(const Math::Point2D& at, bool down)
{
  RawInput& raw = RawInput::Get();
  raw.SetMousePosition(at);
  // A button already in the wanted state gets no second event, so holding it over several frames
  // stays one press.
  if (down != raw.IsDown(Input::Mouse_Left))
  {
    if (down)
      raw.KeyDown(Input::Mouse_Left);
    else
      raw.KeyUp(Input::Mouse_Left);
  }
}

void HudTest::UpdateWidgets(Graphics::WidgetList list)
{
  for (Graphics::UiWidget* widget : graphics->GetWidgets(list))
    widget->Update(1.0f / 60.0f);
}
}
