#pragma once
#include "input/BoundInput.h"
#include "platform/WindowMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Paces the keyboard and mouse messages on their way from the window to the
// input, so that input read once a frame (script queries, bound actions, the
// 2D buttons and sliders, the room editor, the GUI) sees every press, each
// where it was made, and every drag to its end.  Each key or button goes down
// or up at most once a frame: a release that arrives in the frame of its
// press (a tap shorter than a frame) is held back until the next frame, and
// so is a press that follows a release of the same key within one frame.
// Other messages wait for the next frame too:
// - a pointer move that comes after a mouse button went down or up in the
//   same frame, so that each frame reads the button with the pointer where
//   it went down or up (a click followed at once by a move still lands where
//   it was made);
// - a mouse button's release that comes after a pointer move in the same
//   frame, so that the frame before the release sees the button still held
//   with the pointer where it is let go (a drag made within a frame or two
//   ends where it was released, for every reader that follows the pointer
//   while the button is held);
// - a wheel turn while the GUI is placing a list that has just opened (for
//   at most kWheelWaitLimit frames in a row), so that a turn made right after
//   the click that opens the list scrolls the list;
// - a modifier's (Shift, Ctrl, Alt) release that comes after another key or
//   button was pressed in the same frame, so that every key is read with the
//   modifiers it was pressed with (a quick Ctrl+Z whose Ctrl is let go
//   before Z, in the frame of Z's press, is still Ctrl+Z).
// While any message is held back, every later key, button, character,
// pointer and wheel message waits behind it, so that the input keeps the
// order in which it was made (a digit typed right after Ctrl+A is not taken
// for Ctrl+2; a click on a button made right after a right click elsewhere
// is read on that button; a wheel turn over a list that a click opens
// reaches the list).  Held messages go on in their order when the next
// frame's input step has run.  Key repeats, which change nothing, and every
// other message pass at once.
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

  // Whether the GUI is placing a list that has just opened, for this frame's
  // messages.
  void SetPlacingList(bool placing) { m_PlacingList = placing; }
  static constexpr int kWheelWaitLimit = 2;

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
  };
  // Whether the message, pressing or releasing `code` (-1 for none), must
  // wait for the next frame.
  bool MustWait(std::uint32_t message, int code, bool down) const;
  // Forgets what happened in the frame.
  void StartFrame();

  std::vector<HeldMessage> m_Held;
  // Each key as the messages handed on leave it, and whether it went down or
  // up in this frame.
  std::array<bool, Input::kKeyCodeCount> m_Down{};
  std::array<bool, Input::kKeyCodeCount> m_Changed{};
  // A key or button other than a modifier went down in this frame.
  bool m_KeyPressed = false;
  // A mouse button went down or up in this frame.
  bool m_MouseButtonChanged = false;
  // The pointer moved in this frame.
  bool m_PointerMoved = false;
  bool m_PlacingList = false;
  // A wheel turn waited for the GUI's list in this frame, and in how many
  // frames before in a row.
  bool m_WheelWaited = false;
  int m_WheelWaitedFrames = 0;
};
