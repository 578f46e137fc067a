#pragma once
#include "engine/Component.h"
#include "graphics/UiWidget.h"
#include "math/Color.h"
#include "math/Vector4D.h"
#include "ui/WidgetListEntry.h"

#include <string>

class PivotTransform;
class Sprite;
class Text;
class ButtonEvent;

// Which kind of look a button's sprite shows.
enum class ButtonRenderMode : int
{
  Color = 0,
  Texture = 1,
  Animation = 2,
};

// The press state of a button.
enum class ButtonState : int
{
  Up = 0,
  Triggered = 1,
  Pressed = 2,
  Released = 3,
};

// The hover state of a button.
enum class OverState : int
{
  Off = 0,
  Onto = 1,
  On = 2,
  Away = 3,
};

// Companions of the three enumerations in the type registry.
struct EnumRegisterButtonRenderMode
{
};
struct EnumRegisterButtonState
{
};
struct EnumRegisterOverState
{
};

// Makes an interface element clickable.  It sits with a PivotTransform (its
// rectangle), a Sprite (its face) and optionally a Text (its label).  Once
// a frame its graphics space updates it: from the mouse and the controller
// selection it runs the hover state (OverState) and the press state
// (ButtonState), gives the sprite and the label the Up, Over or Down look,
// and announces every step as an event named after its object (N + "MouseOnto",
// N + "StateReleased", ...).  Every press that begins inside a shown button
// acts, also when the pointer has not moved since the button appeared.  The
// button graph steers it through the selection, controller-press, hover and
// player entries below.
class Button : public Component, public Graphics::UiWidget
{
public:
  Button();
  ~Button() override;

  // Finds the partners and joins the graphics space's button list.
  void Initialize() override;
  // Adds the script component "ButtonBloop" to the object.
  void PostInitialize() override;
  std::unique_ptr<Component> Clone() const override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  // The frame's step (the frame time is not used).
  void Update(float dt) override;

  // A disabled button ignores input and shows its Up look; disabling hides
  // the sprite and the label and tells the object "RemoveButtonAction",
  // enabling shows them again.  Nothing happens when the value is the same.
  void SetDisabled(const bool& disabled);
  bool GetDisabled() const { return m_Disabled; }

  // ---- what the button graph and the sliders use --------------------------------
  bool IsSelected() const { return m_Selected; }
  void SetSelected(bool selected) { m_Selected = selected; }
  bool GetControllerPressed() const { return m_ControllerPressed; }
  void SetControllerPressed(bool pressed) { m_ControllerPressed = pressed; }
  OverState GetCursorState() const { return m_OverState; }
  void SetCursorState(OverState state) { m_OverState = state; }
  ButtonState GetState() const { return m_State; }
  unsigned GetControllerPlayer() const { return m_ControllerPlayer; }
  void SetControllerPlayer(unsigned player) { m_ControllerPlayer = player; }
  // The object of the widget that contains this button (a slider's knob).
  GameObject* GetOwnerWidget() const { return m_OwnerWidget; }
  void SetOwnerWidget(GameObject* widget) { m_OwnerWidget = widget; }
  PivotTransform* GetPivotTransform() const { return m_PivotTransform; }
  Sprite* GetSprite() const { return m_Sprite; }
  Text* GetText() const { return m_Text; }

  // ---- registered properties -----------------------------------------------------
  std::string GetName() const { return m_Name; }
  void SetName(const std::string& name) { m_Name = name; }
  bool GetHasOutline() const { return m_HasOutline; }
  void SetHasOutline(const bool& hasOutline);
  ButtonRenderMode GetRenderMode() const { return m_RenderMode; }
  void SetRenderMode(const ButtonRenderMode& mode) { m_RenderMode = mode; }

  Math::Color m_UpFillColor{0.2f, 0.2f, 0.2f, 1.0f};
  Math::Color m_OverFillColor{66 / 255.0f, 42 / 255.0f, 26 / 255.0f, 1.0f};
  Math::Color m_DownFillColor{35 / 255.0f, 46 / 255.0f, 68 / 255.0f, 1.0f};
  Math::Color m_TextUpFillColor{1.0f, 1.0f, 1.0f, 1.0f};
  Math::Color m_TextOverFillColor{1.0f, 1.0f, 1.0f, 1.0f};
  Math::Color m_TextDownFillColor{1.0f, 1.0f, 1.0f, 1.0f};
  Math::Color m_UpOutlineColor{1.0f, 1.0f, 1.0f, 1.0f};
  Math::Color m_OverOutlineColor{1.0f, 130 / 255.0f, 30 / 255.0f, 1.0f};
  Math::Color m_DownOutlineColor{1.0f, 1.0f, 1.0f, 1.0f};
  std::string m_TextureUpPath;
  std::string m_TextureOverPath;
  std::string m_TextureDownPath;
  std::string m_UpAnimation;
  std::string m_OverAnimation;
  std::string m_DownAnimation;
  Math::Vector4D m_TextureUpSourceRect{0.0f, 0.0f, 200.0f, 60.0f};
  Math::Vector4D m_TextureOverSourceRect{0.0f, 0.0f, 200.0f, 60.0f};
  Math::Vector4D m_TextureDownSourceRect{0.0f, 0.0f, 200.0f, 60.0f};

private:
  enum class Look
  {
    Up,
    Over,
    Down,
  };
  void ApplyLook(Look look);
  // The pointer lies in the pivot rectangle (bounds included).
  bool MouseInside() const;
  // The hover input of this frame.
  bool IsMouseOver(bool inside) const;
  void Broadcast(const std::string& name, ButtonEvent& event) const;
  void Broadcast(const std::string& name) const;
  void SendToSelf(const std::string& name, ButtonEvent& event) const;

  unsigned m_ControllerPlayer = 0;
  bool m_Disabled = false;
  std::string m_Name;
  PivotTransform* m_PivotTransform = nullptr;
  Sprite* m_Sprite = nullptr;
  Text* m_Text = nullptr;
  ButtonState m_State = ButtonState::Up;
  OverState m_OverState = OverState::Off;
  ButtonRenderMode m_RenderMode = ButtonRenderMode::Texture;
  bool m_HasOutline = false;
  bool m_ControllerPressed = false;
  bool m_Selected = false;
  GameObject* m_OwnerWidget = nullptr;
  // Its place in the button list of its graphics space.
  Graphics::WidgetListEntry m_widgetEntry{Graphics::WidgetList::Buttons};
};
