/*
 * Decides for each window message whether it reaches the handler now or waits in m_Held. Deliver
 * asks MustWait, then notes in m_Down and the frame's flags what a message handed on has changed,
 * and later messages are judged by these. NextFrame clears the flags and sends the held messages
 * through Deliver again, so a quick burst can spread over several frames.
 */
#include "input/InputPacer.h"

using namespace Platform;

namespace
{
// The messages of the keyboard and the mouse, which keep their order.
bool IsInput(std::uint32_t message, int code)
{
  return code >= 0 || message == WM_CHAR || message == WM_MOUSEMOVE || message == WM_MOUSELEAVE ||
         message == WM_MOUSEWHEEL;
}
}

int InputPacer::KeyCode(std::uint32_t message, WPARAM wParam, bool& down)
{
  down = false;
  switch (message)
  {
  // The low byte keeps the code within 0-255, the keys' part of the state arrays.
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

bool InputPacer::IsModifier(int code)
{
  return code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU;
}

bool InputPacer::IsMouseButton(int code)
{
  return code == Input::Mouse_Left || code == Input::Mouse_Right || code == Input::Mouse_Middle;
}

bool InputPacer::MustWait(std::uint32_t message, int code, bool down) const
{
  if (!IsInput(message, code))
    return false;
  // Comes before the rules for single messages, so that even a key repeat waits its turn.
  if (!m_Held.empty())
    return true;
  if (message == WM_MOUSEMOVE)
    return m_MouseButtonChanged;
  // With a limit of 2, a turn waits at counts 0 and 1 and goes on at 2, even if the list is still
  // being placed.
  if (message == WM_MOUSEWHEEL)
    return m_PlacingList && m_WheelWaitedFrames < kWheelWaitLimit;
  // Characters and pointer leaves end here; -1 must not index the arrays below.
  if (code < 0)
    return false;
  const bool change = down != m_Down[code];
  if (!change)
    return false;
  if (m_Changed[code])
    return true;
  if (down)
    return false;
  return (IsModifier(code) && m_KeyPressed) || (IsMouseButton(code) && m_PointerMoved);
}

void InputPacer::Deliver(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                         const Handler& handler)
{
  bool down = false;
  const int code = KeyCode(message, wParam, down);
  if (MustWait(message, code, down))
  {
    // Only a turn at the head of the queue waits for the list; one behind other messages waits for
    // their order. Tested before the push, which fills the queue.
    m_WheelWaited = m_WheelWaited || (message == WM_MOUSEWHEEL && m_Held.empty());
    m_Held.push_back(HeldMessage{message, wParam, lParam});
    return;
  }
  // Held messages change no state, so m_Down matches what the handler was given.
  if (code >= 0 && down != m_Down[code])
  {
    m_Down[code] = down;
    m_Changed[code] = true;
    m_KeyPressed = m_KeyPressed || (down && !IsModifier(code));
    m_MouseButtonChanged = m_MouseButtonChanged || IsMouseButton(code);
  }
  m_PointerMoved = m_PointerMoved || message == WM_MOUSEMOVE;
  handler(message, wParam, lParam);
}

void InputPacer::StartFrame()
{
  m_WheelWaitedFrames = m_WheelWaited ? m_WheelWaitedFrames + 1 : 0;
  m_WheelWaited = false;
  m_Changed.fill(false);
  m_KeyPressed = false;
  m_MouseButtonChanged = false;
  m_PointerMoved = false;
}

void InputPacer::NextFrame(const Handler& handler)
{
  StartFrame();
  // Taken out first: the held messages are paced again, behind one another.
  std::vector<HeldMessage> held;
  // With m_Held still filled, MustWait would hold every message again, and Deliver would grow the
  // vector being read.
  held.swap(m_Held);
  for (const HeldMessage& message : held)
    Deliver(message.message, message.wParam, message.lParam, handler);
}

void InputPacer::Flush(const Handler& handler)
{
  std::vector<HeldMessage> held;
  held.swap(m_Held);
  // Stays all up even when a held press is handed on below, so a later release counts as no change
  // and passes.
  m_Down.fill(false);
  StartFrame();
  // StartFrame may just have counted one more wait, so the reset comes after it.
  m_WheelWaitedFrames = 0;
  for (const HeldMessage& message : held)
    handler(message.message, message.wParam, message.lParam);
}
