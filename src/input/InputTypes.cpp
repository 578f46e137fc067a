// The type records of the window and input classes: names, script functions
// and hand-over to the script binding.
#include "engine/Event.h"
#include "engine/System.h"
#include "input/Automation.h"
#include "input/BoundInput.h"
#include "input/GamePadDisconnect.h"
#include "input/Gamepad.h"
#include "input/InputManager.h"
#include "input/Window.h"
#include "reflection/EnumRegistration.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

namespace
{
using Meta::OrderKey::Default;

using Meta::NoConstructors;
using Meta::NoCopy;
}

// The class is named in the template argument, not found from the object, so a class derived from
// BoundInput without its own GetType would report BoundInput.
const Meta::Data* BoundInput::GetType() const
{
  return &Meta::TypeOf<BoundInput>();
}

const Meta::Data* GamePadDisconnect::GetType() const
{
  return &Meta::TypeOf<GamePadDisconnect>();
}

// Inside a specialization of a Meta function, an unqualified name is looked up in Meta before the
// global scope; the leading :: ties each use to the global Window.
template <>
void Meta::Register<::Window>(Meta::Data& record)
{
  Meta::Registrar<::Window> r(record, "Window", NoCopy<::Window>());
  r.ValueHandler();
  r.Parent<System>();
  // The registered string and the C++ function differ here: "Get" maps to Window::Instance, so
  // renaming one does not rename the other.
  r.AddStaticMethod("Get", &::Window::Instance).SetExpose();
  r.AddMethod("GetWidth", &::Window::GetWidth).SetExpose();
  r.AddMethod("GetHeight", &::Window::GetHeight).SetExpose();
  // HandOver comes last in each function here that uses a Registrar, once the properties, members
  // and methods have been added; put new entries above it.
  r.HandOver(Default);
}

// The twelve entries are static, so a call needs no Automation object. Taking an address without a
// cast works only while the name has a single overload.
template <>
void Meta::Register<Automation>(Meta::Data& record)
{
  Meta::Registrar<Automation> r(record, "Automation", NoCopy<Automation>());
  r.ValueHandler();
  r.Parent<System>();
  r.AddStaticMethod("PressButton", &Automation::PressButton).SetExpose();
  r.AddStaticMethod("HoldButton", &Automation::HoldButton).SetExpose();
  r.AddStaticMethod("PressTriggerLeft", &Automation::PressTriggerLeft).SetExpose();
  r.AddStaticMethod("HoldTriggerLeft", &Automation::HoldTriggerLeft).SetExpose();
  r.AddStaticMethod("PressTriggerRight", &Automation::PressTriggerRight).SetExpose();
  r.AddStaticMethod("HoldTriggerRight", &Automation::HoldTriggerRight).SetExpose();
  r.AddStaticMethod("TiltStickLeft", &Automation::TiltStickLeft).SetExpose();
  r.AddStaticMethod("HoldStickLeft", &Automation::HoldStickLeft).SetExpose();
  r.AddStaticMethod("TiltStickRight", &Automation::TiltStickRight).SetExpose();
  r.AddStaticMethod("HoldStickRight", &Automation::HoldStickRight).SetExpose();
  r.AddStaticMethod("OverrideInput", &Automation::OverrideInput).SetExpose();
  r.AddStaticMethod("SimulateInput", &Automation::SimulateInput).SetExpose();
  r.HandOver(Default);
}

// The record gets NoConstructors where Window gets NoCopy; RawInput builds such events in C++ from
// a player index, two vectors and, for key events, a code.
template <>
void Meta::Register<BoundInput>(Meta::Data& record)
{
  Meta::Registrar<BoundInput> r(record, "BoundInput", NoConstructors<BoundInput>());
  r.ValueHandler();
  // GamePadDisconnect calls ParentRecord instead, because scripts see that class without a base;
  // the two calls are not interchangeable.
  r.Parent<Event>();
  // 4 for keyboard and mouse, 0 to 3 for a controller; scripts only read it.
  r.AddProperty(
     Meta::Property_get_class<BoundInput, int>::Create("PlayerIndex", &BoundInput::GetPlayerIndex))
    .SetExpose();
  // These three are bound by pointer to member, with no getter in between as PlayerIndex has, and
  // their strings keep the m_ prefix.
  r.AddMember("m_Move", &BoundInput::m_Move).SetExpose();
  r.AddMember("m_Aim", &BoundInput::m_Aim).SetExpose();
  r.AddMember("m_Raw", &BoundInput::m_Raw).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<GamePadDisconnect>(Meta::Data& record)
{
  Meta::Registrar<GamePadDisconnect> r(record, "GamePadDisconnect",
                                       NoConstructors<GamePadDisconnect>());
  r.ValueHandler();
  // Scripts bind it as a class of its own (no base in Lua), so its watch
  // table lists "ControllerIndex".
  r.ParentRecord<Event>();
  r.AddMember("m_ControllerIndex", &GamePadDisconnect::m_ControllerIndex).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<Gamepad>(Meta::Data& record)
{
  Meta::Registrar<Gamepad> r(record, "Gamepad", NoConstructors<Gamepad>());
  r.ValueHandler();
  r.AddStaticMethod("GetControllersConnected", &Gamepad::GetControllersConnected).SetExpose();
  r.HandOver(Default);
}

// As with Gamepad, no Parent call is made, so the record names no base class; the entries are
// static and need no InputManager object.
template <>
void Meta::Register<InputManager>(Meta::Data& record)
{
  Meta::Registrar<InputManager> r(record, "InputManager", NoCopy<InputManager>());
  r.ValueHandler();
  r.AddStaticMethod("KeyTriggered", &InputManager::KeyTriggered).SetExpose();
  r.AddStaticMethod("KeyDown", &InputManager::KeyDown).SetExpose();
  r.AddStaticMethod("KeyReleased", &InputManager::KeyReleased).SetExpose();
  r.AddStaticMethod("GamepadRumble", &InputManager::GamepadRumble).SetExpose();
  r.AddStaticMethod("SetMouseVisible", &InputManager::SetMouseVisible).SetExpose();
  r.AddStaticMethod("GetMouseVisible", &InputManager::GetMouseVisible).SetExpose();
  r.AddStaticMethod("SetForceMouseVisible", &InputManager::SetForceMouseVisible).SetExpose();
  r.AddStaticMethod("GetForceMouseVisible", &InputManager::GetForceMouseVisible).SetExpose();
  r.AddStaticMethod("MouseScrollUp", &InputManager::MouseScrollUp).SetExpose();
  r.AddStaticMethod("MouseScrollDown", &InputManager::MouseScrollDown).SetExpose();
  r.AddStaticMethod("MouseScroll", &InputManager::MouseScroll).SetExpose();
  r.AddStaticMethod("AnyKeyboardPress", &InputManager::AnyKeyboardPress).SetExpose();
  r.AddStaticMethod("AnyGamepadPress", &InputManager::AnyGamepadPress).SetExpose();
  r.AddStaticMethod("GetRawMousePosition", &InputManager::GetRawMousePosition).SetExpose();
  r.HandOver(Default);
}

// EnumRegisterMouseButtonID only selects this specialization; the values come from
// Input::MouseButtonID. The list is written by hand, so a new button needs its own pair here.
// RawInput uses the same values as key codes in its binding table.
template <>
void Meta::Register<EnumRegisterMouseButtonID>(Meta::Data& record)
{
  Meta::RegisterEnumeration<Input::MouseButtonID, EnumRegisterMouseButtonID>(
    record, "MouseButtonID",
    {{"Input::Mouse_Left", Input::Mouse_Left},
     {"Input::Mouse_Right", Input::Mouse_Right},
     {"Input::Mouse_Middle", Input::Mouse_Middle}});
}
