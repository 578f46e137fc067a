#pragma once
#include "engine/Event.h"
#include "math/Vector2D.h"

// The event of every input event: raw key transitions ("InputRawKeyDown",
// "InputRawKeyUp"), bound actions (the action name followed by "Triggered",
// "Pressed" or "Released") and "InputUpdatePlayerVectors".
class BoundInput : public Event
{
public:
  // Player index of the keyboard and mouse; controllers are 0 to 3.
  static constexpr int kKeyboardPlayer = 4;

  BoundInput() = default;
  BoundInput(int playerIndex, const Math::Vector2D& move, const Math::Vector2D& aim, int raw = 0)
    : m_Move(move), m_Aim(aim), m_Raw(raw), m_PlayerIndex(playerIndex)
  {
  }
  const Meta::Data* GetType() const override;

  int GetPlayerIndex() const { return m_PlayerIndex; }

  Math::Vector2D m_Move; // movement vector (zero in raw key events)
  Math::Vector2D m_Aim;  // aiming vector (zero in raw key events)
  int m_Raw = 0;         // the key code of a raw or bound key event

private:
  int m_PlayerIndex = kKeyboardPlayer;
};

namespace Input
{
// The key codes of the mouse buttons, after the 256 virtual-key codes.
enum MouseButtonID : int
{
  Mouse_Left = 256,
  Mouse_Right = 257,
  Mouse_Middle = 258,
};

// Key codes 0 to 258: the virtual-key codes and the three mouse buttons.
constexpr int kKeyCodeCount = 259;
}

// The companion of the MouseButtonID enumeration in the type registry.
struct EnumRegisterMouseButtonID
{
};
