#pragma once
#include "input/BoundInput.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The keyboard and mouse state: current and previous state of every key code
// (0-255 virtual keys, 256-258 mouse buttons), the binding of each code to an
// action name, the actions held down, the mouse position and the wheel.
// Transitions broadcast "InputRawKeyDown" / "InputRawKeyUp" and, for bound
// keys, the action name followed by "Triggered" and "Released"; every frame
// the held actions send their "Pressed".
class RawInput
{
public:
  static constexpr const char* kUnbound = "unbound";

  static RawInput& Get();

  RawInput() = default;
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

  // All keys up, every binding "unbound", the mouse visible and at (0, 0),
  // then the default bindings.
  void Reset();
  void SetDefaultBindings();
  // Binds a code from 0 to 258 to an action; other codes are ignored.
  void SetBinding(const std::string& action, int code);
  const std::string& GetBinding(int code) const;
  // The lowest code bound to the action, or -1.
  int FindActionKey(const std::string& action) const;

  // A key or mouse button went down or up (from the window's messages).
  void KeyDown(int code);
  void KeyUp(int code);
  // The held actions get their "Released" and the held set is emptied: the
  // keys that are down now are released where the program cannot see it
  // (another window has the focus).
  void ReleaseHeldActions();

  // The per-frame step before the window's messages: ages the key states,
  // sends "InputUpdatePlayerVectors" and the held actions' "Pressed".
  void Update();

  // Current and previous state of a code; false outside 0 to 258.
  bool IsDown(int code) const;
  bool WasDown(int code) const;
  // Sets every key state to up (current and previous).
  void ClearKeyStates();

  // The keyboard's movement (W, A, S, D by default) and aim (arrow actions)
  // vectors, normalised.
  Math::Vector2D GetMoveVector() const;
  Math::Vector2D GetAimVector() const;

  const std::multiset<std::string>& GetHeldActions() const { return m_HeldActions; }

  int GetWheel() const { return m_Wheel; }
  void SetWheel(int delta) { m_Wheel = delta; }
  bool GetMouseMoved() const { return m_MouseMoved; }
  void SetMouseMoved(bool moved) { m_MouseMoved = moved; }
  // Whether the pointer is over the window: it leaves it, and comes back
  // with its next move there.
  bool IsMouseInWindow() const { return m_MouseInWindow; }
  void SetMouseInWindow(bool inside) { m_MouseInWindow = inside; }
  bool GetMouseVisible() const { return m_MouseVisible; }
  void SetMouseVisibleFlag(bool visible) { m_MouseVisible = visible; }
  bool GetForceMouseVisible() const { return m_ForceMouseVisible; }
  void SetForceMouseVisibleFlag(bool visible) { m_ForceMouseVisible = visible; }
  const Math::Point2D& GetMousePosition() const { return m_MousePosition; }
  // The pointer moves there; the move joins the frame's path.
  void SetMousePosition(const Math::Point2D& position);
  // The positions the pointer moved through since the frame's step, in
  // order, the last being where it is; empty when it has not moved.  A tool
  // that follows the pointer's way (a paint brush) reads it, since a frame
  // sees only where the pointer ended.  Past kMousePathLimit positions in a
  // frame, each further one takes the place of the last.
  const std::vector<Math::Point2D>& GetMousePath() const { return m_MousePath; }
  static constexpr std::size_t kMousePathLimit = 1024;
  const Math::Point2D& GetMousePercent() const { return m_MousePercent; }
  void SetMousePercent(const Math::Point2D& percent) { m_MousePercent = percent; }

private:
  static bool InRange(int code) { return code >= 0 && code < Input::kKeyCodeCount; }
  Math::Vector2D ActionVector(const char* up, const char* down, const char* left,
                              const char* right) const;

  struct KeyState
  {
    std::uint8_t current = 0;
    std::uint8_t previous = 0;
  };
  std::array<KeyState, Input::kKeyCodeCount> m_Keys{};
  std::array<std::string, Input::kKeyCodeCount> m_Bindings{};
  std::multiset<std::string> m_HeldActions;
  int m_Wheel = 0;
  bool m_MouseMoved = false;
  bool m_MouseInWindow = true;
  bool m_MouseVisible = true;
  bool m_ForceMouseVisible = false;
  Math::Point2D m_MousePosition;
  std::vector<Math::Point2D> m_MousePath;
  Math::Point2D m_MousePercent;
};
