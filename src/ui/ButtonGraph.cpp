/*
 * Moves one shared highlight between the buttons and sliders of a form, driven by sticks, D-pads
 * and mouse hovering. SetActive connects the handlers to the space's event manager. The input
 * handlers only store a vector per player; OnLogicUpdate hands these to Navigate and wipes them.
 * m_Current names the highlighted widget for all players together, while vectors and repeat timers
 * are kept per player. Navigate reads the neighbour table that Initialize builds from m_Graph, so
 * links changed later count only after another Initialize.
 */
#include "ui/ButtonGraph.h"

#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "input/BoundInput.h"
#include "math/MathText.h"
#include "reflection/Registrar.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Pointer.h"
#include "ui/Slider.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{
// The D-pad events and the direction each stands for.
struct DPadEvent
{
  const char* name;
  Math::Vector2D direction;
};
// Connect binds one handler per row and OnDPadPressed looks the direction up in the same rows, so
// the names cannot drift apart.
const DPadEvent kDPadEvents[] = {
  {"InputGamepadDPadUpPressed", Math::Vector2D(0.0f, 1.0f)},
  {"InputGamepadDPadDownPressed", Math::Vector2D(0.0f, -1.0f)},
  {"InputGamepadDPadLeftPressed", Math::Vector2D(-1.0f, 0.0f)},
  {"InputGamepadDPadRightPressed", Math::Vector2D(1.0f, 0.0f)},
};

// The angle between two unit vectors.  Rounding can put the dot product of
// two unit vectors of the same direction just above 1, where arccos has no
// value: it is clamped to [-1, 1] first.
float AngleBetweenUnits(const Math::Vector2D& a, const Math::Vector2D& b)
{
  return std::acos(std::clamp(a.DotProduct(b), -1.0f, 1.0f));
}

// Takes its vector by value, so the caller's own vector keeps its length.
Math::Vector2D Normalized(Math::Vector2D v)
{
  return v.Normalize();
}

// A D-pad handler of the graph, bound together with the name of its event.
class DPadBind : public Engine::EventManager::EventBind
{
public:
  // The receiver key is made from the graph, not from this bind, so the bind is filed under the
  // graph like its other handlers.
  DPadBind(ButtonGraph* graph, std::string eventName)
    : EventBind(Engine::EventManager::ReceiverKey(static_cast<const Component*>(graph))),
      m_Graph(graph), m_EventName(std::move(eventName))
  {
  }
  // All four D-pad events end in one method; the stored name tells it which of them arrived.
  void Call(Event* event) override { m_Graph->OnDPadPressed(event, m_EventName); }

private:
  ButtonGraph* m_Graph;
  std::string m_EventName;
};

// The player index of an input event, or -1 when it names no player of the graph.
int PlayerOf(Event* event)
{
  // The cast gives null for a null event as well as for an event of another type, so both end as
  // -1.
  const auto* input = dynamic_cast<const BoundInput*>(event);
  if (!input)
    return -1;
  const int player = input->GetPlayerIndex();
  // With five players the indices 0 to 4 pass, while 5 or -2 becomes -1. A caller that has ruled
  // out negative results can therefore index the per-player arrays directly.
  return player >= 0 && player < static_cast<int>(ButtonGraph::kPlayers) ? player : -1;
}
}

void ButtonGraph::Initialize()
{
  ClearTimers();
  // Without this a second Initialize would append every link to the lists once more.
  m_Neighbours.clear();
  for (const ButtonGraphInfo& link : m_Graph)
  {
    // Each link is entered from both ends: "A" to "B" in direction (1, 0) gives A the neighbour B
    // at (1, 0) and B the neighbour A at (-1, 0). The order of m_Graph decides the order in each
    // list, and Navigate takes the first match.
    m_Neighbours[link.From].push_back({link.To, link.Direction});
    m_Neighbours[link.To].push_back({link.From, -link.Direction});
  }
  if (!m_Graph.empty())
    m_Current = m_Graph.front().From;
}

std::unique_ptr<Component> ButtonGraph::Clone() const
{
  // m_Active and m_Connected keep their defaults in the copy: the event manager holds binds of the
  // original alone, so the copy has nothing to disconnect.
  auto clone = std::make_unique<ButtonGraph>();
  clone->m_Graph = m_Graph;
  clone->m_Neighbours = m_Neighbours;
  clone->m_Current = m_Current;
  clone->m_StickVectors = m_StickVectors;
  clone->m_DPadVectors = m_DPadVectors;
  clone->m_RepeatTimers = m_RepeatTimers;
  clone->m_ConfirmHeld = m_ConfirmHeld;
  // A copy listens to nothing until its own form switches it on.
  return clone;
}

void ButtonGraph::Uninitialize()
{
  // An active graph can still have no manager, namely when its object had no space at the time it
  // was switched on.
  if (m_Active && m_Connected)
    m_Connected->DisconnectAll(this);
  m_Connected = nullptr;
  ClearTimers();
  m_Active = false;
  m_ConfirmHeld = false;
}

const Meta::Data* ButtonGraph::GetType() const
{
  return &Meta::TypeOf<ButtonGraph>();
}

const std::vector<ButtonGraphLink>& ButtonGraph::GetNeighbours(const std::string& name) const
{
  // The method returns a reference, so the empty list has to outlive the call; being static, it
  // does.
  static const std::vector<ButtonGraphLink> none;
  const auto found = m_Neighbours.find(name);
  return found != m_Neighbours.end() ? found->second : none;
}

Form* ButtonGraph::OwnerForm() const
{
  GameObject* owner = GetOwner();
  return owner ? owner->GetComponent<Form>() : nullptr;
}

Engine::EventManager* ButtonGraph::SpaceEvents() const
{
  // Null when the graph has no object or the object no space; SetActive then becomes active
  // without listening to anything.
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  return space ? &space->GetEventManager() : nullptr;
}

void ButtonGraph::ClearTimers()
{
  m_RepeatTimers.fill(0.0f);
}

void ButtonGraph::Connect(Engine::EventManager& events)
{
  events.Connect(this, &ButtonGraph::OnPlayerVectors, "InputUpdatePlayerVectors");
  events.Connect(this, &ButtonGraph::OnConfirmTriggered, "InputGamepadButtonATriggered");
  events.Connect(this, &ButtonGraph::OnConfirmReleased, "InputGamepadButtonAReleased");
  events.Connect(this, &ButtonGraph::OnButtonMouseOnto, "ButtonMouseOnto");
  for (const DPadEvent& dpad : kDPadEvents)
    events.AddBind(dpad.name, std::make_unique<DPadBind>(this, dpad.name));
  events.Connect(this, &ButtonGraph::OnLogicUpdate, "LogicUpdate");
  // Kept so that switching off reaches the very manager that was connected, without going through
  // the owner and its space again.
  m_Connected = &events;
}

void ButtonGraph::SetActive(bool active)
{
  // Only a real change connects or disconnects; otherwise a repeated SetActive(true) would bind
  // every handler a second time.
  if (active != m_Active)
  {
    if (active)
    {
      if (Engine::EventManager* events = SpaceEvents())
        Connect(*events);
      // Switching off leaves the old widget selected, and it need not be the first link's From. It
      // is cleared here so that two widgets are not highlighted at once.
      if (!m_Current.empty())
        SetSelection(m_Current, false, false);
      if (!m_Graph.empty())
      {
        m_Current = m_Graph.front().From;
        SetSelection(m_Current, true, true);
      }
      // The graph itself picked this widget, so a pointer outside the window must not drop it.
      m_PointerChose = false;
      m_CurrentDropped = false;
    }
    else if (m_Connected)
    {
      m_Connected->DisconnectAll(this);
      m_Connected = nullptr;
    }
  }
  // Runs even when the state stays the same: each player may step again at once, and the confirm
  // button counts as up until its next trigger.
  ClearTimers();
  m_Active = active;
  m_ConfirmHeld = false;
}

void ButtonGraph::SetSelection(const std::string& name, bool select, bool setOn)
{
  // A missing form or an unknown name makes the call do nothing, so callers may pass an m_Current
  // that is empty or names a widget no longer there.
  Form* form = OwnerForm();
  GameObject* widget = form ? form->GetGameObject(name) : nullptr;
  if (!widget)
    return;
  // The button is looked for first; a widget that has both components is handled as a button only.
  if (Button* button = widget->GetComponent<Button>())
  {
    button->SetSelected(select);
    if (!select)
    {
      button->SetControllerPressed(false);
      button->SetCursorState(OverState::Away);
    }
    else
    {
      // A confirm button held down during the change carries over, so the new widget appears
      // pressed straight away.
      button->SetControllerPressed(m_ConfirmHeld);
      // With setOn false the cursor state stays as it was; only deselecting resets it in any case.
      if (setOn)
        button->SetCursorState(OverState::On);
    }
  }
  else if (Slider* slider = widget->GetComponent<Slider>())
  {
    // A slider takes the same flags as a button, but through its knob.
    slider->SetKnobSelected(select);
    if (!select)
    {
      slider->SetKnobControllerPressed(false);
      slider->SetKnobCursorState(OverState::Away);
    }
    else
    {
      slider->SetKnobControllerPressed(m_ConfirmHeld);
      if (setOn)
        slider->SetKnobCursorState(OverState::On);
    }
  }
}

void ButtonGraph::OnPlayerVectors(Event* event)
{
  const int player = PlayerOf(event);
  if (player < 0)
    return;
  // PlayerOf has already proved the type with its dynamic_cast, so the static one is enough here.
  const auto* input = static_cast<const BoundInput*>(event);
  // The move stick wins from a length of 0.5 on; below that the aim stick is stored, however
  // small. A move of (0.3, 0.3) has a length of about 0.42, so the aim vector is taken. Navigate
  // applies the threshold to the result.
  m_StickVectors[player] = input->m_Move.Length() >= kStickThreshold ? input->m_Move : input->m_Aim;
}

void ButtonGraph::OnDPadPressed(Event* event, const std::string& eventName)
{
  const int player = PlayerOf(event);
  if (player < 0)
    return;
  // The direction replaces that of an earlier press in the same frame; presses are not added up to
  // a diagonal.
  for (const DPadEvent& dpad : kDPadEvents)
    if (eventName == dpad.name)
      m_DPadVectors[player] = dpad.direction;
}

void ButtonGraph::OnConfirmTriggered(Event*)
{
  // Set before the check below, so that a widget chosen while the button is still down is shown as
  // pressed.
  m_ConfirmHeld = true;
  if (m_CurrentDropped)
    return;
  Form* form = OwnerForm();
  GameObject* current = form ? form->GetGameObject(m_Current) : nullptr;
  if (Button* button = current ? current->GetComponent<Button>() : nullptr)
    button->SetControllerPressed(true);
}

void ButtonGraph::OnConfirmReleased(Event* event)
{
  m_ConfirmHeld = false;
  Form* form = OwnerForm();
  GameObject* current = form ? form->GetGameObject(m_Current) : nullptr;
  Button* button = current ? current->GetComponent<Button>() : nullptr;
  if (!button)
    return;
  button->SetControllerPressed(false);
  // An event without a valid player still releases the button, but leaves its controller player as
  // it was.
  const int player = PlayerOf(event);
  if (player >= 0)
    button->SetControllerPlayer(static_cast<unsigned>(player));
}

void ButtonGraph::OnButtonMouseOnto(Event* event)
{
  const auto* hovered = dynamic_cast<const ButtonEvent*>(event);
  if (!hovered)
    return;
  Form* form = OwnerForm();
  if (form && !form->GetGameObject(hovered->m_ButtonName))
  {
    // Not one of the form's widgets: a part of one (a slider's knob) selects
    // the widget it belongs to.
    const Button* button =
      hovered->m_ButtonObject ? hovered->m_ButtonObject->GetComponent<Button>() : nullptr;
    GameObject* widget = button ? button->GetOwnerWidget() : nullptr;
    if (!widget)
      return;
    ChooseByPointer(widget->GetName());
    return;
  }
  // Nothing changes for the widget that is already selected, not even m_PointerChose: one reached
  // by the D-pad and then hovered is not dropped when the pointer leaves. A dropped widget passes
  // this check and is selected again.
  if (hovered->m_ButtonName == m_Current && !m_CurrentDropped)
    return;
  ChooseByPointer(hovered->m_ButtonName);
}

void ButtonGraph::ChooseByPointer(const std::string& name)
{
  // Clearing comes before selecting because both names can be the same; in the other order the
  // hovered widget would end up deselected.
  SetSelection(m_Current, false, false);
  m_Current = name;
  SetSelection(m_Current, true, false);
  m_PointerChose = true;
  m_CurrentDropped = false;
}

void ButtonGraph::DropWhatThePointerChoseOutside()
{
  // A pointer that left the window rests on nothing: the widget it chose is
  // chosen no longer, so that the confirm button (Space) does not press
  // what the person no longer points at.
  if (!m_PointerChose || Graphics::PointerInWindow())
    return;
  // m_Current keeps its name although the highlight goes, which gives the next push a place to
  // start from.
  SetSelection(m_Current, false, false);
  // Makes the drop happen once per choice rather than in every frame the pointer stays outside.
  m_PointerChose = false;
  m_CurrentDropped = true;
}

void ButtonGraph::OnLogicUpdate(Event* event)
{
  // Done before navigation, so that a push in the same frame selects its neighbour after the drop
  // and the new highlight survives.
  DropWhatThePointerChoseOutside();
  const auto* logic = dynamic_cast<const GenericEvent::LogicUpdate*>(event);
  // An event of another type counts as no time passed: the timers stand still, but stored vectors
  // are still used up.
  const float dt = logic ? logic->m_Dt : 0.0f;
  for (unsigned player = 0; player < kPlayers; ++player)
  {
    m_RepeatTimers[player] -= dt;
    const Math::Vector2D zero;
    // The D-pad counts only when the stick vector is exactly zero.
    const Math::Vector2D v =
      m_StickVectors[player] == zero ? m_DPadVectors[player] : m_StickVectors[player];
    // Players take their turns in index order on the same m_Current, so two of them pushing in one
    // frame can move the highlight twice.
    Navigate(v, player);
    // A vector counts only in the frame in which its event arrived.
    m_StickVectors[player] = zero;
    // One D-pad press therefore gives one step, as the next frame sees zero and re-arms the timer.
    // A held stick repeats only while its event keeps coming.
    m_DPadVectors[player] = zero;
  }
}

void ButtonGraph::Navigate(const Math::Vector2D& pushed, unsigned player)
{
  if (player >= kPlayers)
    return;
  // Also keeps a zero vector, which has no direction, away from the normalizing below.
  if (pushed.Length() < kStickThreshold)
  {
    // Letting go re-arms the player at once.
    m_RepeatTimers[player] = 0.0f;
    return;
  }
  // With frames of 0.06 s the timer goes from 0.2 to 0.14, 0.08, 0.02 and -0.04, so a lasting push
  // steps again on the fourth frame.
  if (m_RepeatTimers[player] > 0.0f)
    return;
  // Started before a neighbour is looked for, so a push that leads nowhere waits just as long.
  m_RepeatTimers[player] = kRepeatDelay;
  const Math::Vector2D v = Normalized(pushed);

  Form* form = OwnerForm();
  // Copied: the selection below may reach scripts that change the graph.
  const std::vector<ButtonGraphLink> links = GetNeighbours(m_Current);
  for (const ButtonGraphLink& link : links)
  {
    // A push of (1, 0) takes a link of (2, 1), about 0.46 radians away, but not one of (1, 1),
    // about 0.79 away. The first link that fits wins, not the closest. The negated comparison also
    // skips an angle that is not a number, which a plain "greater than" would let through.
    if (!(AngleBetweenUnits(Normalized(link.Direction), v) <= kTolerance))
      continue;
    // Without a form the flags are left out, but m_Current still moves along the links.
    if (form)
    {
      GameObject* previous = form->GetGameObject(m_Current);
      GameObject* next = form->GetGameObject(link.Name);
      if (previous)
      {
        if (Button* button = previous->GetComponent<Button>())
        {
          button->SetControllerPressed(false);
          button->SetSelected(false);
          button->SetCursorState(OverState::Away);
        }
        else if (Slider* slider = previous->GetComponent<Slider>())
        {
          slider->SetKnobControllerPressed(false);
          slider->SetKnobSelected(false);
          slider->SetKnobCursorState(OverState::Away);
        }
      }
      if (next)
      {
        if (Button* button = next->GetComponent<Button>())
        {
          button->SetSelected(true);
          button->SetControllerPressed(m_ConfirmHeld);
        }
        else if (Slider* slider = next->GetComponent<Slider>())
        {
          slider->SetKnobSelected(true);
          slider->SetKnobControllerPressed(m_ConfirmHeld);
        }
      }
    }
    m_Current = link.Name;
    // Navigation made this choice, so the pointer's absence no longer undoes it.
    m_PointerChose = false;
    m_CurrentDropped = false;
    break;
  }

  // Pushing left or right also steps the current widget when it is a slider.
  GameObject* current = form ? form->GetGameObject(m_Current) : nullptr;
  // Looked up after the move: a push to the right that lands on a slider also increments it in the
  // same call.
  Slider* slider = current ? current->GetComponent<Slider>() : nullptr;
  if (!slider)
    return;
  // The same 30 degrees apply here: (-2, 1) still counts as left, while straight up is 90 degrees
  // from both sides and steps nothing.
  if (AngleBetweenUnits(Math::Vector2D(-1.0f, 0.0f), v) <= kTolerance)
    slider->DecrementSlider();
  else if (AngleBetweenUnits(Math::Vector2D(1.0f, 0.0f), v) <= kTolerance)
    slider->IncrementSlider();
}

namespace Util
{
void ValueText<ButtonGraphInfo, ValueKind::Object>::Write(Serializer& serializer,
                                                          const ButtonGraphInfo& value)
{
  serializer.stream << "{ ";
  // From, To and direction must keep this order, since Read takes them by position.
  serializer.WriteString(value.From);
  serializer.stream << ' ';
  serializer.WriteString(value.To);
  serializer.stream << ' ';
  Math::Write(serializer.stream, value.Direction);
  serializer.stream << " }";
}

namespace
{
// Passes white space; true when the next character is `expected` (not consumed).
bool NextIs(Serializer& serializer, char expected)
{
  // The wide type keeps the end of the stream apart from every real character. At the end, the
  // result equals none of the characters asked for, so the answer is false.
  std::istream::int_type next;
  while ((next = serializer.stream.peek()) != std::istream::traits_type::eof() &&
         Serializer::IsBlank(next))
    serializer.stream.get();
  return next == expected;
}
}

void ValueText<ButtonGraphInfo, ValueKind::Object>::Read(Serializer& serializer,
                                                         ButtonGraphInfo& value)
{
  // Everything is parsed into a local first; a failure halfway leaves the caller's value
  // untouched.
  ButtonGraphInfo read;
  const auto fail = [&serializer] { serializer.stream.setstate(std::ios::failbit); };
  if (!NextIs(serializer, '{'))
    return fail();
  serializer.stream.get();
  for (std::string* name : {&read.From, &read.To})
  {
    // The quote is only looked at, so ReadStringHelper starts on it.
    if (!NextIs(serializer, '"'))
      return fail();
    serializer.ReadStringHelper(*name);
  }
  // The opening brace of the direction is likewise left in the stream for Math::Read.
  if (!NextIs(serializer, '{') || !Math::Read(serializer.stream, read.Direction))
    return fail();
  if (!NextIs(serializer, '}'))
    return fail();
  serializer.stream.get();
  value = std::move(read);
}
}

// No members are registered for a link; its values go through the ValueText above.
template <>
void Meta::Register<ButtonGraphInfo>(Meta::Data& record)
{
  Meta::Registrar<ButtonGraphInfo> r(record, "ButtonGraphInfo");
  r.ValueHandler();
  r.Description("One link of a button graph: from a widget, the widget in a direction "
                "(written { \"From\" \"To\" { x y } }).");
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ButtonGraph>(Meta::Data& record)
{
  Meta::Registrar<ButtonGraph> r(record, "ButtonGraph");
  r.ValueHandler();
  r.Description("Moves the controller and keyboard highlight between the widgets of the form "
                "on its object.");
  r.Parent<Component>();
  Component::RegisterComponentType<ButtonGraph>("ButtonGraph", &record);
  // Without a Form on the same object OwnerForm returns null and no widget can be highlighted.
  Component::AddDependency("ButtonGraph", "Form");
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, ButtonGraph*>::Create(
      "ButtonGraph", &GameObject::GetComponent<ButtonGraph>))
    .SetExpose();
  r.Comment("The links between the form's widgets: { \"From\" \"To\" { x y } } each.");
  // The links are the one member registered here; the neighbour table is derived from them by
  // Initialize.
  r.AddMember("m_Graph", &ButtonGraph::m_Graph).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
