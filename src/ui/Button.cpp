/*
 * Runs a clickable element as two small state machines, one for hover and one for the press,
 * stepped by Update. Initialize must come first, since it fetches the partners that the rest works
 * through. Update takes visibility from the sprite, reads the pointer, moves m_OverState and then
 * m_State, and applies a look where one is due. Other code takes part by setting m_Selected,
 * m_ControllerPressed and m_OverState between updates. Events go out in two ways: Broadcast passes
 * them to the manager under a name, and SendToSelf addresses the button's own object through its
 * space.
 */
#include "ui/Button.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Manager.h"
#include "engine/RequiredComponent.h"
#include "engine/Space.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"
#include "ui/PivotTransform.h"
#include "ui/Pointer.h"
#include "ui/Sprite.h"
#include "ui/Text.h"
#include "ui/UIManager.h"

namespace
{
SpriteRenderMode ToSpriteMode(ButtonRenderMode mode)
{
  switch (mode)
  {
  case ButtonRenderMode::Texture: return SpriteRenderMode::Texture;
  case ButtonRenderMode::Animation: return SpriteRenderMode::Animation;
  default: return SpriteRenderMode::Color;
  }
}
}

Button::Button()
{
  const std::string missing = Util::File::GetDataDirectory() + "Textures/MissingTexture.png";
  m_TextureUpPath = missing;
  m_TextureOverPath = missing;
  m_TextureDownPath = missing;
}

Button::~Button()
{
  // Uninitialize leaves the list as well; this call covers a button destroyed without it, so Leave
  // has to bear being called twice.
  m_widgetEntry.Leave(*this);
}

void Button::Initialize()
{
  GameObject* owner = GetOwner();
  m_PivotTransform = Engine::FindRequired<PivotTransform>(*this);
  m_Sprite = owner ? owner->GetComponent<Sprite>() : nullptr;
  if (!m_Sprite)
    EH_ERROR("Button does not have SpriteHUD component; the button does nothing." +
             Engine::DataPlace(*this));
  // SetHasOutline may have run before the sprite was known and then only stored the value, so it
  // is handed over here.
  if (m_Sprite)
    m_Sprite->SetHasOutline(m_HasOutline);
  m_Text = owner ? owner->GetComponent<Text>() : nullptr;
  if (m_Text)
  {
    m_Text->SetHorizontalAllignment(TextHorizontalAllignment::Center);
    m_Text->SetVerticalAllignment(TextVerticalAllignment::Center);
  }
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  m_widgetEntry.Join(*this, space);
}

void Button::PostInitialize()
{
  if (GetOwner())
    GetOwner()->AddComponent("ButtonBloop");
}

std::unique_ptr<Component> Button::Clone() const
{
  // The settings are copied by hand: a new one has to be added here, or copies start with its
  // default. Partners, list entry, selection, hover, press and disabled state are not copied; the
  // clone finds its own partners and joins the list in its own Initialize.
  auto clone = std::make_unique<Button>();
  clone->m_Name = m_Name;
  clone->m_UpFillColor = m_UpFillColor;
  clone->m_OverFillColor = m_OverFillColor;
  clone->m_DownFillColor = m_DownFillColor;
  clone->m_TextUpFillColor = m_TextUpFillColor;
  clone->m_TextOverFillColor = m_TextOverFillColor;
  clone->m_TextDownFillColor = m_TextDownFillColor;
  clone->m_UpOutlineColor = m_UpOutlineColor;
  clone->m_OverOutlineColor = m_OverOutlineColor;
  clone->m_DownOutlineColor = m_DownOutlineColor;
  clone->m_TextureUpPath = m_TextureUpPath;
  clone->m_TextureOverPath = m_TextureOverPath;
  clone->m_TextureDownPath = m_TextureDownPath;
  clone->m_UpAnimation = m_UpAnimation;
  clone->m_OverAnimation = m_OverAnimation;
  clone->m_DownAnimation = m_DownAnimation;
  clone->m_TextureUpSourceRect = m_TextureUpSourceRect;
  clone->m_TextureOverSourceRect = m_TextureOverSourceRect;
  clone->m_TextureDownSourceRect = m_TextureDownSourceRect;
  clone->m_RenderMode = m_RenderMode;
  clone->m_HasOutline = m_HasOutline;
  return clone;
}

void Button::Uninitialize()
{
  m_widgetEntry.Leave(*this);
}

const Meta::Data* Button::GetType() const
{
  return &Meta::TypeOf<Button>();
}

void Button::SetHasOutline(const bool& hasOutline)
{
  m_HasOutline = hasOutline;
  if (m_Sprite)
    m_Sprite->SetHasOutline(hasOutline);
}

void Button::SetDisabled(const bool& disabled)
{
  // Update calls this with the sprite's visibility, so without the early return a hidden button
  // would send "RemoveButtonAction" again in each of its updates.
  if (disabled == m_Disabled)
    return;
  m_Disabled = disabled;
  if (disabled)
  {
    ButtonEvent event;
    SendToSelf("RemoveButtonAction", event);
  }
  if (m_Text)
    m_Text->SetVisible(!disabled);
  if (m_Sprite)
    m_Sprite->SetVisible(!disabled);
}

void Button::Broadcast(const std::string& name, ButtonEvent& event) const
{
  // The event lives on the sender's stack, so a receiver must not keep the pointer.
  Engine::Manager::Get().BroadcastEventNamed(name, &event);
}

void Button::Broadcast(const std::string& name) const
{
  ButtonEvent event;
  Broadcast(name, event);
}

void Button::SendToSelf(const std::string& name, ButtonEvent& event) const
{
  GameObject* owner = GetOwner();
  if (owner && owner->GetSpace())
    owner->GetSpace()->GetEventManager().SendEventToObject(*owner, name, &event);
}

bool Button::MouseInside() const
{
  return Graphics::PointerOver(m_PivotTransform);
}

bool Button::IsMouseOver(bool inside) const
{
  // While the pointer rests, its position is not asked; the hover is carried on from the last
  // state. A controller selection is therefore not disturbed by a mouse lying elsewhere, and an
  // unselected button at Off or Away under a resting pointer is not hovered until the pointer
  // moves or presses.
  if (!Graphics::PointerMoved())
    return m_Selected || m_OverState == OverState::Onto || m_OverState == OverState::On;
  if (inside)
    return true;
  // The pointer moved away: only the graph's selection keeps the hover.
  return m_Selected;
}

void Button::ApplyLook(Look look)
{
  if (!m_Sprite)
    return;
  const bool up = look == Look::Up;
  const bool over = look == Look::Over;
  // Values equal to the current ones are left alone, so that nothing is
  // made again for an unchanged look.
  switch (m_RenderMode)
  {
  case ButtonRenderMode::Texture: {
    const std::string& path = up ? m_TextureUpPath : over ? m_TextureOverPath : m_TextureDownPath;
    const Math::Vector4D& source = up     ? m_TextureUpSourceRect
                                   : over ? m_TextureOverSourceRect
                                          : m_TextureDownSourceRect;
    if (m_Sprite->GetTexture() != path)
      m_Sprite->SetTexture(path);
    const Math::Vector4D current = m_Sprite->GetTextureSourceRect();
    if (current.x != source.x || current.y != source.y || current.z != source.z ||
        current.w != source.w)
      m_Sprite->SetTextureSourceRect(source);
    break;
  }
  case ButtonRenderMode::Animation: {
    const std::string& name = up ? m_UpAnimation : over ? m_OverAnimation : m_DownAnimation;
    if (m_Sprite->GetAnimation() != name)
      m_Sprite->SetAnimation(name);
    break;
  }
  default: {
    const Math::Color& fill = up ? m_UpFillColor : over ? m_OverFillColor : m_DownFillColor;
    if (!(m_Sprite->GetColor() == fill))
      m_Sprite->SetColor(fill);
    break;
  }
  }
  if (m_Text)
  {
    const Math::Color& color = up     ? m_TextUpFillColor
                               : over ? m_TextOverFillColor
                                      : m_TextDownFillColor;
    if (!(m_Text->GetFillColor() == color))
      m_Text->SetFillColor(color);
  }
  const Math::Color& outline = up     ? m_UpOutlineColor
                               : over ? m_OverOutlineColor
                                      : m_DownOutlineColor;
  if (!(m_Sprite->GetOutlineColor() == outline))
    m_Sprite->SetOutlineColor(outline);
}

void Button::Update(float)
{
  // Without its face (a missing Sprite was reported) the button does nothing.
  if (!m_Sprite || !GetOwner())
    return;
  // The sprite's visibility decides: hiding the sprite from elsewhere disables the button and
  // hides its label in the next update, and showing it enables the button again.
  SetDisabled(!m_Sprite->IsVisible());
  // SetRenderMode only stores the mode, so this line is what brings a change to the sprite.
  m_Sprite->SetRenderMode(ToSpriteMode(m_RenderMode));
  if (m_Disabled || !UIManager::GetEnabled())
  {
    // Both state machines stand still here, and no hover or press events are sent.
    ApplyLook(Look::Up);
    return;
  }

  const bool inside = MouseInside();
  // A press that begins inside the button points at it, whether or not the
  // pointer moved: a button that appeared under a resting pointer, or that
  // the pointer reached in the frame of the press, takes the click.
  const bool pressedInside = inside && Graphics::PointerPressed();
  const bool hover = IsMouseOver(inside) || pressedInside;
  // hover tells where this frame's input points, active whether the button was already hovered
  // when the frame began; both also count the selection and a press begun inside. m_OverState
  // changes below, so active keeps the earlier answer. A mouse pressed outside and dragged onto an
  // unselected button at Off gives active false, and the check below returns.
  const bool active =
    m_Selected || m_OverState == OverState::Onto || m_OverState == OverState::On || pressedInside;
  const bool leftDown = Graphics::PointerHeld();
  // A held mouse neither hovers nor presses a button it was not over.
  if (!active && leftDown)
    return;

  const std::string& name = GetOwner()->GetName();
  // Arriving takes three updates: Off turns to Onto silently, Onto sends "MouseOnto" and turns to
  // On, and On sends "MouseOn" in every further update. Leaving sends "MouseAway" at once and
  // "MouseOff" one update later, which then repeats while the button stays Off.
  switch (m_OverState)
  {
  case OverState::Off:
    if (hover)
      m_OverState = OverState::Onto;
    else
      Broadcast(name + "MouseOff");
    break;
  case OverState::Onto:
    if (hover)
    {
      ButtonEvent event;
      event.m_ButtonName = name;
      event.m_ButtonObject = GetOwner();
      Broadcast(name + "MouseOnto", event);
      Broadcast("ButtonMouseOnto", event);
      SendToSelf("ButtonMouseOntoSelf", event);
      m_OverState = OverState::On;
    }
    else
    {
      m_OverState = OverState::Away;
      Broadcast(name + "MouseAway");
    }
    break;
  case OverState::On:
    if (hover)
      Broadcast(name + "MouseOn");
    else
    {
      m_OverState = OverState::Away;
      Broadcast(name + "MouseAway");
    }
    break;
  case OverState::Away:
    // Coming back within one update skips Off, and the arrival is announced again from Onto.
    if (hover)
      m_OverState = OverState::Onto;
    else
    {
      m_OverState = OverState::Off;
      Broadcast(name + "MouseOff");
    }
    break;
  }

  // The mouse needs to be inside, whereas the controller's press needs an active button, so a
  // controller press on an unselected, unhovered button does nothing.
  const bool pressed = (inside && leftDown) || (active && m_ControllerPressed);
  if (pressed)
  {
    // A held press goes Up, Triggered, Pressed, one step per update, so the Down look begins in
    // the second update and a one-frame tap does not show it. A press that follows directly on
    // Released goes to Pressed without "StateTriggered".
    switch (m_State)
    {
    case ButtonState::Up:
      m_State = ButtonState::Triggered;
      Broadcast(name + "StateTriggered");
      break;
    case ButtonState::Triggered:
    case ButtonState::Released:
      m_State = ButtonState::Pressed;
      Broadcast(name + "StatePressed");
      ApplyLook(Look::Down);
      break;
    case ButtonState::Pressed: Broadcast(name + "StatePressed"); break;
    }
    // Returning here keeps the look chosen at the end from painting over Down.
    return;
  }

  switch (m_State)
  {
  case ButtonState::Up: Broadcast(name + "StateUp"); break;
  // A press that lasted one frame (a tap, which the input holds down for
  // exactly one frame) ends as a longer one does: a click or a cancel.
  case ButtonState::Triggered:
  case ButtonState::Pressed:
    // A resting pointer outside is accepted because a controller can press a selected button while
    // the mouse lies elsewhere. With a moving pointer the release counts only inside, so dragging
    // a held mouse off the button cancels the press at once, before the mouse button is let go.
    if (active && (inside || !Graphics::PointerMoved()))
    {
      m_State = ButtonState::Released;
      ButtonEvent event;
      event.m_PlayerIndex = inside ? 4u : m_ControllerPlayer;
      Broadcast(name + "StateReleased", event);
      SendToSelf("ButtonMouseReleaseSelf", event);
      SendToSelf("RemoveButtonAction", event);
    }
    else
    {
      // Released elsewhere: the press is cancelled.
      m_State = ButtonState::Up;
      ButtonEvent event;
      SendToSelf("RemoveButtonAction", event);
    }
    break;
  case ButtonState::Released:
    m_State = ButtonState::Up;
    Broadcast(name + "StateUp");
    break;
  }
  // active dates from the start of the update, so the look trails a hover made by the pointer
  // alone: in the update that turns Off to Onto without a press the Up look stays, and Over
  // follows in the next.
  ApplyLook(active ? Look::Over : Look::Up);
}

template <>
void Meta::Register<Button>(Meta::Data& record)
{
  Meta::Registrar<Button> r(record, "Button");
  r.ValueHandler();
  r.Description("Makes an interface element clickable: hover and press states, looks and events.");
  r.Parent<Component>();
  Component::RegisterComponentType<Button>("Button", &record);
  Engine::DeclareRequired("Button", "PivotTransform", "the pointer never reaches it");
  // The looks are written to files like every other setting of an archetype
  // (an archetype saved by the editor keeps them); the run-time switch
  // "Disabled" is not.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Button*>::Create(
      "Button", &GameObject::GetComponent<Button>))
    .SetExpose();
  r.Comment("A free name; the events use the object's name.");
  r.AddProperty(Meta::Property_class<Button, std::string, const std::string&>::Create(
                  "Name", &Button::GetName, &Button::SetName))
    .SetExpose()
    .SetSerialize();
  // Registered with its setter because the sprite has to be told; Update does not pass the outline
  // flag on.
  r.AddProperty(Meta::Property_class<Button, bool, const bool&>::Create(
                  "HasOutline", &Button::GetHasOutline, &Button::SetHasOutline))
    .SetExpose()
    .SetSerialize();
  r.Comment("Sprite colours of the Up, Over and Down looks.");
  // The look values are plain members without setters. A change still shows, because ApplyLook
  // compares them with the sprite and label each time it runs.
  r.AddMember("m_UpFillColor", &Button::m_UpFillColor).SetExpose().SetSerialize();
  r.AddMember("m_OverFillColor", &Button::m_OverFillColor).SetExpose().SetSerialize();
  r.AddMember("m_DownFillColor", &Button::m_DownFillColor).SetExpose().SetSerialize();
  r.Comment("Label colours of the three looks.");
  r.AddMember("m_TextUpFillColor", &Button::m_TextUpFillColor).SetExpose().SetSerialize();
  r.AddMember("m_TextOverFillColor", &Button::m_TextOverFillColor).SetExpose().SetSerialize();
  r.AddMember("m_TextDownFillColor", &Button::m_TextDownFillColor).SetExpose().SetSerialize();
  r.Comment("Sprite outline colours of the three looks.");
  r.AddMember("m_UpOutlineColor", &Button::m_UpOutlineColor).SetExpose().SetSerialize();
  r.AddMember("m_OverOutlineColor", &Button::m_OverOutlineColor).SetExpose().SetSerialize();
  r.AddMember("m_DownOutlineColor", &Button::m_DownOutlineColor).SetExpose().SetSerialize();
  r.Comment("Sprite textures of the three looks, in Texture mode.");
  r.AddMember("m_TextureUpPath", &Button::m_TextureUpPath).SetExpose().SetSerialize();
  r.AddMember("m_TextureOverPath", &Button::m_TextureOverPath).SetExpose().SetSerialize();
  r.AddMember("m_TextureDownPath", &Button::m_TextureDownPath).SetExpose().SetSerialize();
  r.Comment("The textures' regions: left, top, right, bottom.");
  r.AddMember("m_TextureUpSourceRect", &Button::m_TextureUpSourceRect).SetExpose().SetSerialize();
  r.AddMember("m_TextureOverSourceRect", &Button::m_TextureOverSourceRect)
    .SetExpose()
    .SetSerialize();
  r.AddMember("m_TextureDownSourceRect", &Button::m_TextureDownSourceRect)
    .SetExpose()
    .SetSerialize();
  r.Comment("Sprite animations of the three looks, in Animation mode.");
  r.AddMember("m_UpAnimation", &Button::m_UpAnimation).SetExpose().SetSerialize();
  r.AddMember("m_OverAnimation", &Button::m_OverAnimation).SetExpose().SetSerialize();
  r.AddMember("m_DownAnimation", &Button::m_DownAnimation).SetExpose().SetSerialize();
  r.AddProperty(Meta::Property_class<Button, ButtonRenderMode, const ButtonRenderMode&>::Create(
                  "RenderMode", &Button::GetRenderMode, &Button::SetRenderMode))
    .SetExpose()
    .SetSerialize();
  r.Comment("A disabled button ignores input; its sprite and label are hidden.");
  r.AddProperty(Meta::Property_class<Button, bool, const bool&>::Create(
                  "Disabled", &Button::GetDisabled, &Button::SetDisabled))
    .SetExpose();
  // On an active button a set press acts like a held mouse button: it lasts until it is set to
  // false, and the next update then handles the release.
  r.AddMethod("SetControllerPressed", &Button::SetControllerPressed).SetExpose();
  r.AddMethod("SetCursorState", &Button::SetCursorState).SetExpose();
  r.AddMethod("GetCursorState", &Button::GetCursorState).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnumRegisterButtonRenderMode>(Meta::Data& record)
{
  // The numbers repeat the enumerators' values in the header and have to be changed together with
  // them; the same holds for the two tables below.
  Meta::RegisterEnumeration<ButtonRenderMode, EnumRegisterButtonRenderMode>(
    record, "ButtonRenderMode",
    {{"ButtonRenderMode::Color", 0},
     {"ButtonRenderMode::Texture", 1},
     {"ButtonRenderMode::Animation", 2}});
}

template <>
void Meta::Register<EnumRegisterButtonState>(Meta::Data& record)
{
  Meta::RegisterEnumeration<ButtonState, EnumRegisterButtonState>(record, "ButtonState",
                                                                  {{"ButtonState::Up", 0},
                                                                   {"ButtonState::Triggered", 1},
                                                                   {"ButtonState::Pressed", 2},
                                                                   {"ButtonState::Released", 3}});
}

template <>
void Meta::Register<EnumRegisterOverState>(Meta::Data& record)
{
  Meta::RegisterEnumeration<OverState, EnumRegisterOverState>(
    record, "OverState",
    {{"OverState::Off", 0}, {"OverState::Onto", 1}, {"OverState::On", 2}, {"OverState::Away", 3}});
}
