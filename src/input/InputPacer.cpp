#include "input/InputPacer.h"

#include <algorithm>

using namespace Platform;

int InputPacer::KeyCode(std::uint32_t message, WPARAM wParam, bool& down)
{
  down = false;
  switch (message)
  {
  case WM_KEYDOWN: down = true; return static_cast<int>(wParam & 0xFF);
  case WM_KEYUP: return static_cast<int>(wParam & 0xFF);
  case WM_LBUTTONDOWN: down = true; return Input::Mouse_Left;
  case WM_LBUTTONUP: return Input::Mouse_Left;
  case WM_RBUTTONDOWN: down = true; return Input::Mouse_Right;
  case WM_RBUTTONUP: return Input::Mouse_Right;
  case WM_MBUTTONDOWN: down = true; return Input::Mouse_Middle;
  case WM_MBUTTONUP: return Input::Mouse_Middle;
  default: return -1;
  }
}

bool InputPacer::IsHeld(int code) const
{
  return std::any_of(m_Held.begin(), m_Held.end(),
                     [code](const HeldMessage& held) { return held.code == code; });
}

bool InputPacer::IsModifier(int code)
{
  return code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU;
}

bool InputPacer::IsModifierHeld() const
{
  return std::any_of(m_Held.begin(), m_Held.end(),
                     [](const HeldMessage& held) { return IsModifier(held.code); });
}

bool InputPacer::IsMouseButton(int code)
{
  return code == Input::Mouse_Left || code == Input::Mouse_Right || code == Input::Mouse_Middle;
}

bool InputPacer::IsMouseButtonHeld() const
{
  return std::any_of(m_Held.begin(), m_Held.end(),
                     [](const HeldMessage& held) { return IsMouseButton(held.code); });
}

void InputPacer::Deliver(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                         const Handler& handler)
{
  bool down = false;
  const int code = KeyCode(message, wParam, down);
  // A modifier's release also waits behind any held message, and behind a
  // key or button pressed earlier in this frame, so that every key is read
  // with the modifiers it was pressed with (Ctrl down in one frame, then Z
  // pressed and Ctrl released within the next, before or after Z's release:
  // Z is read with Ctrl down).
  if (((code >= 0 || message == WM_CHAR) && IsModifierHeld()) ||
      (IsModifier(code) && !down && (!m_Held.empty() || m_KeyPressed)))
  {
    m_Held.push_back(HeldMessage{message, wParam, lParam, code});
    return;
  }
  // The pointer stays where a button went down or up for the rest of the
  // frame: a move made right after a click would otherwise take the click
  // away from where it was made.
  if (message == WM_MOUSEMOVE && (m_MouseButtonChanged || IsMouseButtonHeld()))
  {
    m_Held.push_back(HeldMessage{message, wParam, lParam, code});
    return;
  }
  if (code < 0)
  {
    handler(message, wParam, lParam);
    return;
  }
  const bool change = down != m_Down[code];
  if (IsHeld(code) || (change && m_Changed[code]))
  {
    m_Held.push_back(HeldMessage{message, wParam, lParam, code});
    return;
  }
  if (change)
  {
    m_Down[code] = down;
    m_Changed[code] = true;
    m_KeyPressed = m_KeyPressed || (down && !IsModifier(code));
    m_MouseButtonChanged = m_MouseButtonChanged || IsMouseButton(code);
  }
  handler(message, wParam, lParam);
}

void InputPacer::NextFrame(const Handler& handler)
{
  m_Changed.fill(false);
  m_KeyPressed = false;
  m_MouseButtonChanged = false;
  // Taken out first: the held messages are paced again, behind one another.
  std::vector<HeldMessage> held;
  held.swap(m_Held);
  for (const HeldMessage& message : held)
    Deliver(message.message, message.wParam, message.lParam, handler);
}

void InputPacer::Flush(const Handler& handler)
{
  std::vector<HeldMessage> held;
  held.swap(m_Held);
  m_Down.fill(false);
  m_Changed.fill(false);
  m_KeyPressed = false;
  m_MouseButtonChanged = false;
  for (const HeldMessage& message : held)
    handler(message.message, message.wParam, message.lParam);
}
