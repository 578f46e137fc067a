#pragma once
#include "engine/Event.h"

#include <string>

class GameObject;

// The record of every button event: the hover events name the button's
// object, the click events say who clicked (0 to 3 a controller, 4 keyboard
// and mouse).  A button fills only the fields an event needs.
class ButtonEvent : public Event
{
public:
  ButtonEvent() = default;
  const Meta::Data* GetType() const override;

  std::string m_ButtonName;
  GameObject* m_ButtonObject = nullptr;
  unsigned m_PlayerIndex = 0;
};

// The interface's global switch.  While "Enabled" is false every button
// shows its Up look and sends nothing, and the input layer reads and
// reports no input.  It is read when needed, never observed.
class UIManager
{
public:
  static bool GetEnabled();
  static void SetEnabled(bool enabled);
  // The switch itself, for the input layer's hook.
  static const bool& EnabledFlag() { return s_Enabled; }

private:
  static bool s_Enabled;
};
