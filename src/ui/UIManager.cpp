/*
 * Holds the interface's on/off switch and registers it and the button event with the type
 * registry. Registering UIManager also hands the input layer a reference to the switch, not a
 * copy, so a later SetEnabled reaches input without another call.
 */
#include "ui/UIManager.h"

#include "input/InputManager.h"
#include "reflection/Registrar.h"

// Initialized with a constant, so it is already true before any dynamic initialization runs.
bool UIManager::s_Enabled = true;

bool UIManager::GetEnabled()
{
  return s_Enabled;
}

void UIManager::SetEnabled(bool enabled)
{
  s_Enabled = enabled;
}

const Meta::Data* ButtonEvent::GetType() const
{
  return &Meta::TypeOf<ButtonEvent>();
}

template <>
void Meta::Register<ButtonEvent>(Meta::Data& record)
{
  Meta::Registrar<ButtonEvent> r(record, "ButtonEvent");
  r.ValueHandler();
  r.Description("Sent by buttons: hover, press and click events.");
  r.Parent<Event>();
  r.Constructor<>();
  r.Comment("The name of the object of the button that sent the event.");
  r.AddMember("m_ButtonName", &ButtonEvent::m_ButtonName).SetExpose();
  r.Comment("Who completed a click: 0 to 3 a controller, 4 keyboard and mouse.");
  r.AddMember("m_PlayerIndex", &ButtonEvent::m_PlayerIndex).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<UIManager>(Meta::Data& record)
{
  // The class has only static members, so its record is made without constructors, while
  // ButtonEvent registers a default one.
  Meta::Registrar<UIManager> r(record, "UIManager",
                               Meta::DerivedClassInfoNoConstructors<UIManager>::Instance());
  r.ValueHandler();
  r.Description("The interface's global switch.");
  r.Comment("False freezes the interface: buttons show their Up look and input is ignored.");
  r.AddProperty(Meta::Property_static_class<UIManager, bool, bool>::Create(
                  "Enabled", &UIManager::GetEnabled, &UIManager::SetEnabled))
    .SetExpose();
  // The input layer reads the switch through its hook.
  InputManager::SetInputEnabledFlag(&UIManager::EnabledFlag());
  r.HandOver(Meta::OrderKey::Default);
}
