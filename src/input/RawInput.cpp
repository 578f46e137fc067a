/*
 * Turns key and mouse-button codes, which share one binding table, into named action events.
 * KeyDown and KeyUp store the state of a code, look up its action and broadcast that name with
 * "Triggered" or "Released" added; in between, the name sits in m_HeldActions. Update moves the
 * current key states to the previous ones, empties the wheel and mouse path, then broadcasts the
 * movement vectors and "Pressed" for the held actions, so wheel and path must be read before it
 * runs.
 */
#include "input/RawInput.h"

#include "core/SingleInstance.h"
#include "engine/Manager.h"
#include "input/GuiInput.h"
#include "input/InputManager.h"

#include <vector>

namespace
{
Engine::SingleInstance<RawInput> g_RawInput;

void Broadcast(const std::string& name, BoundInput& event)
{
  Engine::Manager::BroadcastEvent(name, &event);
}
}

RawInput& RawInput::Get()
{
  return g_RawInput.Get();
}

void RawInput::Reset()
{
  ClearKeyStates();
  // Must precede SetDefaultBindings, which names only sixteen codes; the others keep kUnbound.
  m_Bindings.fill(kUnbound);
  m_MouseVisible = true;
  m_MousePosition = Math::Point2D();
  m_MousePath.clear();
  m_MousePercent = Math::Point2D();
  SetDefaultBindings();
}

void RawInput::SetMousePosition(const Math::Point2D& position)
{
  m_MousePosition = position;
  // Once the path is full, new positions overwrite its last entry, so it still ends at the current
  // position. The limit must be at least 1, or back() would act on an empty path.
  if (m_MousePath.size() < kMousePathLimit)
    m_MousePath.push_back(position);
  else
    m_MousePath.back() = position;
}

void RawInput::SetDefaultBindings()
{
  SetBinding("InputEnter", 13);
  SetBinding("InputEscape", 27);
  SetBinding("InputGamepadButtonA", 32);
  SetBinding("InputGamepadDPadLeft", 37);
  SetBinding("InputGamepadDPadUp", 38);
  SetBinding("InputGamepadDPadRight", 39);
  SetBinding("InputGamepadDPadDown", 40);
  SetBinding("InputMoveLeft", 'A');
  SetBinding("InputMoveRight", 'D');
  SetBinding("InputE", 'E');
  SetBinding("InputR", 'R');
  SetBinding("InputMoveDown", 'S');
  SetBinding("InputMoveUp", 'W');
  SetBinding("InputGamepadRightTrigger", Input::Mouse_Left);
  SetBinding("InputGamepadLeftTrigger", Input::Mouse_Right);
  SetBinding("InputMouseMiddle", Input::Mouse_Middle);
}

void RawInput::SetBinding(const std::string& action, int code)
{
  if (InRange(code))
    m_Bindings[code] = action;
}

const std::string& RawInput::GetBinding(int code) const
{
  static const std::string unbound = kUnbound;
  return InRange(code) && !m_Bindings[code].empty() ? m_Bindings[code] : unbound;
}

// With several codes bound to one action the lowest wins; -1 means none, and IsDown answers false
// for it.
int RawInput::FindActionKey(const std::string& action) const
{
  for (int code = 0; code < Input::kKeyCodeCount; ++code)
    if (m_Bindings[code] == action)
      return code;
  return -1;
}

void RawInput::KeyDown(int code)
{
  if (!InputManager::IsInputEnabled() || code < 0)
    return;
  BoundInput event(BoundInput::kKeyboardPlayer, Math::Vector2D(), Math::Vector2D(), code);
  Broadcast("InputRawKeyDown", event);
  GuiInput::SetKeyDown(code, true);
  // A mouse button pressed over the GUI is the GUI's, decided with the
  // pointer where the press happened.
  if (code >= Input::kKeyCodeCount ||
      (code >= Input::Mouse_Left && GuiInput::WantsMouseAt(m_MousePosition.x, m_MousePosition.y)))
    return;
  m_Keys[code].current = 1;
  // A copy, since GetBinding returns a reference into the table and a handler that rebinds the
  // code would change the name before it is inserted below.
  const std::string binding = GetBinding(code);
  if (binding == kUnbound)
    return;
  Broadcast(binding + "Triggered", event);
  m_HeldActions.insert(binding);
}

void RawInput::KeyUp(int code)
{
  if (!InputManager::IsInputEnabled() || code < 0)
    return;
  BoundInput event(BoundInput::kKeyboardPlayer, Math::Vector2D(), Math::Vector2D(), code);
  Broadcast("InputRawKeyUp", event);
  GuiInput::SetKeyDown(code, false);
  // The release of a button the game holds is the game's, wherever the
  // pointer is now: a button taken before the pointer reached the GUI
  // never stays down.  A button the GUI took was never down here.
  if (code >= Input::kKeyCodeCount || (code >= Input::Mouse_Left && !m_Keys[code].current))
    return;
  m_Keys[code].current = 0;
  const std::string binding = GetBinding(code);
  if (binding == kUnbound)
    return;
  Broadcast(binding + "Released", event);
  // Erasing by value removes every copy: after three KeyDown calls for a held key, one KeyUp
  // clears all three.
  m_HeldActions.erase(binding);
}

void RawInput::ReleaseHeldActions()
{
  // Taken out first: a handler may press keys again.
  std::multiset<std::string> held;
  held.swap(m_HeldActions);
  if (!InputManager::IsInputEnabled())
    return;
  // The multiset is sorted, so equal names are neighbours and comparing with the last one is
  // enough to send a single "Released" per action.
  std::string last;
  for (const std::string& action : held)
  {
    if (action == last)
      continue;
    last = action;
    BoundInput event(BoundInput::kKeyboardPlayer, Math::Vector2D(), Math::Vector2D(),
                     FindActionKey(action));
    Broadcast(action + "Released", event);
  }
}

void RawInput::Update()
{
  m_Wheel = 0;
  m_MouseMoved = false;
  m_MousePath.clear();
  // Runs even while input is disabled. A fresh press reads current 1, previous 0 until this makes
  // both 1.
  for (KeyState& key : m_Keys)
    key.previous = key.current;
  if (!InputManager::IsInputEnabled())
    return;

  BoundInput event(BoundInput::kKeyboardPlayer, GetMoveVector(), GetAimVector());
  Broadcast("InputUpdatePlayerVectors", event);
  // A copy: handlers may press or release keys while the events go out.
  const std::vector<std::string> held(m_HeldActions.begin(), m_HeldActions.end());
  for (const std::string& action : held)
    Broadcast(action + "Pressed", event);
}

bool RawInput::IsDown(int code) const
{
  return InRange(code) && m_Keys[code].current != 0;
}

bool RawInput::WasDown(int code) const
{
  return InRange(code) && m_Keys[code].previous != 0;
}

// Clears current and previous together and sends no events; m_HeldActions is left to
// ReleaseHeldActions.
void RawInput::ClearKeyStates()
{
  m_Keys.fill(KeyState{});
}

// Opposite keys cancel out; up with right sums to (1, 1), which normalizes to about (0.71, 0.71),
// so a diagonal is no longer than a straight direction.
Math::Vector2D RawInput::ActionVector(const char* up, const char* down, const char* left,
                                      const char* right) const
{
  Math::Vector2D sum;
  const auto add = [&](const char* action, float x, float y) {
    if (IsDown(FindActionKey(action)))
      sum = sum + Math::Vector2D(x, y);
  };
  add(up, 0.0f, 1.0f);
  add(down, 0.0f, -1.0f);
  add(left, -1.0f, 0.0f);
  add(right, 1.0f, 0.0f);
  return sum.Normalize();
}

Math::Vector2D RawInput::GetMoveVector() const
{
  return ActionVector("InputMoveUp", "InputMoveDown", "InputMoveLeft", "InputMoveRight");
}

Math::Vector2D RawInput::GetAimVector() const
{
  return ActionVector("InputArrowUp", "InputArrowDown", "InputArrowLeft", "InputArrowRight");
}
