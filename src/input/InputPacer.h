#pragma once
#include "input/BoundInput.h"
#include "platform/WindowMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Paces the key and mouse-button messages on their way from the window to the
// input, so that no press is lost to input that is read once a frame (script
// queries, bound actions, the 2D buttons, the GUI): each key or button goes
// down or up at most once a frame.  A release that arrives in the frame of its
// press (a tap shorter than a frame) is held back until the next frame, and so
// is a press that follows a release of the same key within one frame; once a
// key has a message held back, its later messages wait behind it.  While a
// message of a modifier key (Shift, Ctrl, Alt) is held back, every later key,
// button and character message waits behind it too, so that each of them is
// read with the modifiers it was made with (a digit typed right
// after Ctrl+A is not taken for Ctrl+2, and reaches a text field); and a
// modifier's release waits behind any held message and behind a key or
// button pressed earlier in the same frame, so that every key is read with
// the modifiers it was pressed with (a quick Ctrl+Z whose Ctrl is let go
// before Z, in the frame of Z's press, is still Ctrl+Z).  A pointer move
// that comes after a mouse button went down or up in the same frame, or
// while a button's message is held back, waits for the next frame too, so
// that each frame reads the button with the pointer where it went down or
// up (a click followed at once by a move still lands where it was made).
// Held messages go on in their order when the next frame's input step has
// run.  Key repeats, which change nothing, and every other message pass at
// once.
class InputPacer
{
public:
  using Handler =
    std::function<void(std::uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam)>;

  // Hands the message to `handler` now, or keeps it for the next frame.
  void Deliver(std::uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam,
               const Handler& handler);
  // A new frame: the held messages go on, each under the same rule.
  void NextFrame(const Handler& handler);
  // Hands every held message on at once and starts afresh with every key up
  // (the window lost the focus: what the keys do now happens elsewhere).
  void Flush(const Handler& handler);

  bool IsHolding() const { return !m_Held.empty(); }

  // The key code (0-255 keys, 256-258 mouse buttons) a message presses or
  // releases; -1 for every other message.
  static int KeyCode(std::uint32_t message, Platform::WPARAM wParam, bool& down);

  // Shift, Ctrl and Alt.
  static bool IsModifier(int code);
  // The left, right and middle mouse buttons.
  static bool IsMouseButton(int code);

private:
  struct HeldMessage
  {
    std::uint32_t message;
    Platform::WPARAM wParam;
    Platform::LPARAM lParam;
    int code;
  };
  bool IsHeld(int code) const;
  bool IsModifierHeld() const;
  bool IsMouseButtonHeld() const;

  std::vector<HeldMessage> m_Held;
  // Each key as the messages handed on leave it, and whether it went down or
  // up in this frame.
  std::array<bool, Input::kKeyCodeCount> m_Down{};
  std::array<bool, Input::kKeyCodeCount> m_Changed{};
  // A key or button other than a modifier went down in this frame.
  bool m_KeyPressed = false;
  // A mouse button went down or up in this frame.
  bool m_MouseButtonChanged = false;
};
