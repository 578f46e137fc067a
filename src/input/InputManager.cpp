/*
 * Steps raw input and the controllers together and answers the scripts' polls from the state they
 * hold. Initialize makes the controllers; until then the slots in m_Gamepads are null, which is
 * why the loops test each one. Update either steps the devices or clears them, depending on focus
 * and the enabled flag. Pause events come in separately, through the event manager of space 0.
 */
#include "input/InputManager.h"

#include "core/SingleInstance.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "engine/TypeRecord.h"
#include "input/Gamepad.h"
#include "input/GuiInput.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/WindowMessages.h"
#include "reflection/TypeOf.h"

namespace
{
Engine::SingleInstance<InputManager> g_InputManager;
// Borrowed, not owned: the value is read anew at each query, so the flag must outlive its use here
// or be replaced by null.
const bool* g_EnabledFlag = nullptr;

Engine::Space* LevelSpace()
{
  return Engine::SpaceManager::Get().GetSpace(0);
}

const std::string& PauseEventName()
{
  return Engine::TypeName(&Meta::TypeOf<GenericEvent::Pause>());
}
}

InputManager& InputManager::Get()
{
  return g_InputManager.Get();
}

bool InputManager::Exists()
{
  return g_InputManager.Exists();
}

InputManager::InputManager()
{
  // Space 0 must exist by now, since the handler is connected nowhere else.
  if (Engine::Space* level = LevelSpace())
    level->GetEventManager().Connect(this, &InputManager::OnPause, PauseEventName());
}

InputManager::~InputManager()
{
  // At shutdown the space manager or its space may be gone already, and then there is nothing to
  // disconnect from.
  if (Engine::SpaceManager::Exists())
    if (Engine::Space* level = LevelSpace())
      level->GetEventManager().DisconnectAll(this);
}

const Meta::Data* InputManager::GetType() const
{
  return &Meta::TypeOf<InputManager>();
}

void InputManager::Initialize()
{
  m_RawInput = &RawInput::Get();
  m_RawInput->Reset();
  for (unsigned i = 0; i < kGamepadCount; ++i)
    m_Gamepads[i] = std::make_unique<Gamepad>(i);
  GuiInput::SetKeyMap();
}

void InputManager::Update(float dt)
{
  if (Window::Get().IsFocused() && IsInputEnabled())
  {
    RawInput::Get().Update();
    for (auto& pad : m_Gamepads)
      if (pad)
        pad->Update(dt);
    // Follows the raw step, so that the GUI gets the modifiers that this frame's polls see.
    UpdateGuiModifiers();
  }
  else
    ResetInput();
}

void InputManager::UpdateGuiModifiers()
{
  if (!Window::Get().IsFocused() || !IsInputEnabled())
    return;
  GuiInput::SetModifiers(RawInput::Get().IsDown(Platform::VK_CONTROL),
                         RawInput::Get().IsDown(Platform::VK_SHIFT));
}

void InputManager::ResetInput()
{
  // Update comes here in each frame without focus or with input disabled, so a key whose release
  // goes to another window does not stay down.
  RawInput::Get().ClearKeyStates();
  for (auto& pad : m_Gamepads)
    if (pad)
      pad->ClearState();
}

void InputManager::OnPause(Event* event)
{
  // The cast is unchecked; it relies on the handler being connected under the Pause event's name
  // alone.
  const auto* pause = static_cast<const GenericEvent::Pause*>(event);
  for (auto& pad : m_Gamepads)
    if (pad)
      pad->SetPaused(pause->m_Paused);
}

Gamepad* InputManager::GetGamepad(unsigned index) const
{
  // A negative index arrives as a huge unsigned number and so gives null too.
  return index < kGamepadCount ? m_Gamepads[index].get() : nullptr;
}

bool InputManager::IsInputEnabled()
{
  return !g_EnabledFlag || *g_EnabledFlag;
}

void InputManager::SetInputEnabledFlag(const bool* flag)
{
  g_EnabledFlag = flag;
}

bool InputManager::KeyTriggered(int code)
{
  const RawInput& raw = RawInput::Get();
  return raw.IsDown(code) && !raw.WasDown(code);
}

bool InputManager::KeyDown(int code)
{
  return RawInput::Get().IsDown(code);
}

bool InputManager::KeyReleased(int code)
{
  const RawInput& raw = RawInput::Get();
  // The range is tested here because a code outside it also counts as not down.
  return code >= 0 && code < Input::kKeyCodeCount && !raw.IsDown(code) && raw.WasDown(code);
}

void InputManager::GamepadRumble(float duration, int strength, int controller)
{
  InputManager& manager = Get();
  if (controller >= static_cast<int>(kGamepadCount))
    return;
  // The sign is tested before the cast: -1 matches all four slots, 2 only the third.
  for (unsigned i = 0; i < kGamepadCount; ++i)
    if ((controller < 0 || static_cast<unsigned>(controller) == i) && manager.m_Gamepads[i])
      manager.m_Gamepads[i]->Rumble(strength, duration);
}

void InputManager::SetMouseVisible(bool visible)
{
  RawInput& raw = RawInput::Get();
  if (raw.GetMouseVisible() == visible)
    return;
  raw.SetMouseVisibleFlag(visible);
  Window::Get().ShowCursor(visible);
}

bool InputManager::GetMouseVisible()
{
  return RawInput::Get().GetMouseVisible();
}

void InputManager::SetForceMouseVisible(bool visible)
{
  RawInput& raw = RawInput::Get();
  if (raw.GetForceMouseVisible() == visible)
    return;
  raw.SetForceMouseVisibleFlag(visible);
  Window::Get().ShowCursor(visible);
}

bool InputManager::GetForceMouseVisible()
{
  return RawInput::Get().GetForceMouseVisible();
}

bool InputManager::MouseScrollUp()
{
  return RawInput::Get().GetWheel() >= 1;
}

bool InputManager::MouseScrollDown()
{
  return RawInput::Get().GetWheel() < 0;
}

int InputManager::MouseScroll()
{
  return RawInput::Get().GetWheel();
}

bool InputManager::AnyKeyboardPress()
{
  const RawInput& raw = RawInput::Get();
  // The codes run on past the keys to the mouse buttons, so a held button counts as well.
  for (int code = 0; code < Input::kKeyCodeCount; ++code)
    if (raw.IsDown(code))
      return true;
  return false;
}

bool InputManager::AnyGamepadPress()
{
  InputManager& manager = Get();
  // Only the button word counts; sticks and triggers do not.
  for (const auto& pad : manager.m_Gamepads)
    if (pad && pad->GetCurrentState().gamepad.buttons != 0)
      return true;
  return false;
}

Math::Point2D InputManager::GetRawMousePosition()
{
  return RawInput::Get().GetMousePosition();
}
