/*
 * Builds a horizontal slider out of five child objects and keeps its value, from 0 to 1, in step
 * with the position of the knob. Initialize creates the parts, lays them out in the slider's
 * rectangle and only then starts them. After that each Update passes through UpdateChildren, where
 * m_valueChanged decides the direction: a value given to SetValue moves the knob, otherwise the
 * knob's position gives the value. Parts are kept as object ids, with 0 for none, and are looked
 * up at each use. Uninitialize destroys them and clears the ids.
 */
#include "ui/Slider.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Manager.h"
#include "engine/RequiredComponent.h"
#include "engine/Space.h"
#include "reflection/Registrar.h"
#include "ui/Button.h"
#include "ui/ChildObjects.h"
#include "ui/Draggable.h"
#include "ui/PivotTransform.h"
#include "ui/Pointer.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <cmath>
#include <cstdio>

namespace
{
// Writes six decimals, so 0.5 becomes "0.500000". The largest float needs 39 digits before the
// point, which still fits the buffer with sign, decimals and terminator.
std::string Fixed6(float value)
{
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}
}

const Meta::Data* SliderEvent::GetType() const
{
  return &Meta::TypeOf<SliderEvent>();
}

Slider::~Slider()
{
  // Uninitialize leaves the list too; this covers a slider destroyed without it.
  m_widgetEntry.Leave(*this);
}

GameObject* Slider::Part(unsigned id) const
{
  return id != 0 ? Graphics::FindChild(*this, id) : nullptr;
}

// Null means either that the part is missing or that it has no PivotTransform.
PivotTransform* Slider::PartTransform(unsigned id) const
{
  GameObject* part = Part(id);
  return part ? part->GetComponent<PivotTransform>() : nullptr;
}

void Slider::Initialize()
{
  GameObject* owner = GetOwner();
  // The parts are laid out in the slider's rectangle: without it none is built.
  m_transform = Engine::FindRequired<PivotTransform>(*this);
  if (!m_transform)
    return;
  Engine::Space* space = owner->GetSpace();
  m_widgetEntry.Join(*this, space);
  if (!space)
    return;
  auto create = [&](const std::string& name, const char* part, const char* entry) -> unsigned {
    const unsigned archetype = Engine::ArchetypeManager::Find(name);
    if (archetype == 0)
    {
      // An unknown name is reported and the part left out (id 0 names no
      // archetype); a slider without all its parts shows them but does not move.
      EH_ERROR(std::string("Slider: no archetype named \"") + name + "\" for the " + part +
               "; the slider is built without it." + Engine::DataPlace(*this, entry));
      return 0;
    }
    // The part is created but not started, so that its size, position and owner widget can be set
    // before its own Initialize runs at the end of this method.
    GameObject* object = space->CreateObjectUninitialized(archetype);
    return object ? object->GetId() : 0;
  };
  m_startCap = create(m_startCapName, "start cap", "startCapName");
  m_endCap = create(m_endCapName, "end cap", "endCapName");
  m_midUnfilled = create(m_midUnfilledName, "track", "midUnfilledName");
  m_midFilled = create(m_midFilledName, "filled section", "midFilledName");
  m_knob = create(m_knobName, "knob", "knobName");

  GameObject* knob = Part(m_knob);
  // Ties the knob's button to the slider's object, before the button is started.
  if (Button* button = knob ? knob->GetComponent<Button>() : nullptr)
    button->SetOwnerWidget(owner);

  const Math::Vector2D size = m_transform->GetSize();
  const int referenceWidth = static_cast<int>(std::trunc(size.x));
  const int referenceHeight = static_cast<int>(std::trunc(size.y));
  auto transformOf = [&](unsigned id, const std::string& what) -> PivotTransform* {
    GameObject* part = Part(id);
    PivotTransform* transform = part ? part->GetComponent<PivotTransform>() : nullptr;
    if (part && !transform)
      EH_ERROR(what + part->GetName() + " does not have a PivotTransform; it is not placed." +
               Engine::DataPlace(*part, std::string()));
    return transform;
  };
  PivotTransform* start = transformOf(m_startCap, "Start cap: ");
  PivotTransform* end = transformOf(m_endCap, "End cap: ");
  PivotTransform* track = transformOf(m_midUnfilled, "Middle Unfilled Slider Section: ");
  PivotTransform* filled = transformOf(m_midFilled, "Middle Filled Slider Section: ");
  PivotTransform* knobTransform = transformOf(m_knob, "Knob: ");

  // Without a start cap the layout goes on with a cap of width 0 and the slider's own height.
  Math::Vector2D capStart(0.0f, size.y);
  if (start)
  {
    start->SetFollowWindow(false);
    capStart = start->GetSize();
    // The slider takes over the height of the start cap and keeps its width.
    m_transform->SetScale(Math::Vector2D(size.x, capStart.y));
  }
  // The length left for the track. A slider 300 wide with two caps of 20 leaves 260; without an
  // end cap it would be 280.
  float middle = size.x - capStart.x;
  if (end)
  {
    end->SetFollowWindow(false);
    end->SetReferenceWidth(referenceWidth);
    end->SetReferenceHeight(referenceHeight);
    middle = size.x - (end->GetSize().x + capStart.x);
  }
  for (PivotTransform* section : {track, filled})
  {
    if (!section)
      continue;
    section->SetFollowWindow(false);
    section->SetReferenceWidth(referenceWidth);
    section->SetReferenceHeight(referenceHeight);
    // The sections begin one unit inside the start cap. With a cap of 20 and a middle of 260 they
    // run from 19 to 279.
    section->SetLocalPosition(Math::Point2D(capStart.x - 1.0f, 0.0f));
    section->SetScale(Math::Vector2D(middle, capStart.y));
  }
  // In the same example the end cap lands at 20 + 260 - 2 = 278, one unit before the sections end,
  // so the pieces overlap instead of leaving a gap.
  if (end)
    end->SetLocalPosition(Math::Point2D(capStart.x + middle - 2.0f, 0.0f));
  if (knobTransform)
  {
    knobTransform->SetFollowWindow(false);
    knobTransform->SetReferenceWidth(referenceWidth);
    knobTransform->SetReferenceHeight(referenceHeight);
    knobTransform->SetLocalPosition(Math::Point2D(0.0f, 0.0f));
  }
  if (knob)
  {
    if (!knob->GetComponent<Button>())
      EH_ERROR("Knob: " + knob->GetName() + " does not have a Button component." +
               Engine::DataPlace(*knob, std::string()));
    Draggable* draggable = knob->GetComponent<Draggable>();
    if (!draggable)
      EH_ERROR("Knob: " + knob->GetName() +
               " does not have a Draggable component; the slider does not move." +
               Engine::DataPlace(*knob, std::string()));
    else if (start)
    {
      // Equal lower and upper y bounds hold the knob on a horizontal line. UpdateChildren sets the
      // bounds again in each full pass.
      const Math::Point2D corner = start->GetPosition();
      draggable->SetBounds(corner.x, corner.x + middle, corner.y, corner.y);
      draggable->EnableBounds();
    }
  }
  // Starting the parts comes last because their components should find the layout, bounds and
  // button owner already in place.
  for (unsigned id : {m_startCap, m_endCap, m_midUnfilled, m_midFilled, m_knob})
    if (GameObject* part = Part(id))
      part->Initialize();
  // From here on the notch setters rebuild the list themselves. The early returns above leave the
  // flag down.
  m_initialized = true;
  if (m_usingNotches)
    BuildNotches();
}

// Spreads the notches evenly from 0 to 1: five notches give a step of 0.25 and the values 0, 0.25,
// 0.5, 0.75 and 1. Fewer than two are raised to two, because the step divides by the count minus
// one. The raised count is stored, so GetNotches reports it as well.
void Slider::BuildNotches()
{
  if (m_notches < 2)
    m_notches = 2;
  const float step = 1.0f / static_cast<float>(m_notches - 1);
  m_notchValues.clear();
  float value = 0.0f;
  for (unsigned i = 0; i < m_notches; ++i)
  {
    m_notchValues.push_back(value);
    value += step;
  }
}

size_t Slider::NearestNotch() const
{
  size_t nearest = 0;
  for (size_t i = 1; i < m_notchValues.size(); ++i)
    if (std::fabs(m_notchValues[i] - m_value) < std::fabs(m_notchValues[nearest] - m_value))
      nearest = i;
  return nearest;
}

// A slider on an object named "Volume" sends "VolumeValueUpdated". The event is a local object, so
// a receiver must not keep its address.
void Slider::Announce(float value) const
{
  SliderEvent event;
  event.m_Value = value;
  event.m_Notch = -1;
  const GameObject* owner = GetOwner();
  Engine::Manager::Get().BroadcastEventNamed((owner ? owner->GetName() : "") + "ValueUpdated",
                                             &event);
}

void Slider::Update(float)
{
  // A disabled slider neither reads nor moves its knob. A value set meanwhile waits with
  // m_valueChanged raised until the slider is enabled again.
  if (!m_disabled)
    UpdateChildren();
}

void Slider::UpdateChildren()
{
  if (!m_transform)
    return;
  const Math::Vector2D size = m_transform->GetSize();
  const Math::Point2D position = m_transform->GetPosition();
  // The order matters: the parts are picked out by index below.
  PivotTransform* parts[] = {PartTransform(m_startCap), PartTransform(m_endCap),
                             PartTransform(m_midUnfilled), PartTransform(m_midFilled),
                             PartTransform(m_knob)};
  for (PivotTransform* part : parts)
  {
    // A part that could not be built leaves the slider without a layout.
    if (!part)
      return;
    // The slider's position is handed to the parts before any of their positions is read, so the
    // calculations below follow a slider that has moved or changed size.
    part->SetOffset(position);
    part->SetReferenceWidth(static_cast<int>(std::trunc(size.x)));
    part->SetReferenceHeight(static_cast<int>(std::trunc(size.y)));
  }
  PivotTransform* start = parts[0];
  PivotTransform* track = parts[2];
  PivotTransform* filled = parts[3];
  PivotTransform* knob = parts[4];
  GameObject* knobObject = Part(m_knob);
  // A knob without a Draggable (reported when the slider started) cannot move.
  Draggable* draggable = knobObject->GetComponent<Draggable>();
  if (!draggable)
    return;
  // The knob's left edge travels from the start cap's corner over the width of the track. A corner
  // at 100 and a track of 260 give minX 100, maxX 360 and range 260.
  const Math::Point2D startCorner = start->GetPosition();
  const float minX = startCorner.x;
  const float maxX = minX + track->GetSize().x;
  const float range = maxX - minX;

  const Math::Point2D mouse = Graphics::PointerPosition();
  // A held button counts as a track click only away from the knob and while the knob is not being
  // dragged. Without the IsHeld test, a drag in which the pointer runs ahead of the knob would be
  // taken for a click.
  if (Graphics::PointerHeld() && m_transform->Contains(mouse) && !knob->Contains(mouse) &&
      !draggable->IsHeld())
  {
    // Centres the knob on the pointer: a pointer at 240 and a knob 20 wide give 230. The result is
    // then limited to the knob's travel.
    float x = mouse.x - 0.5f * knob->GetSize().x;
    if (minX > x)
      x = minX;
    if (x > maxX)
      x = maxX;
    knob->SetScreenPosition(Math::Point2D(x, knob->GetPosition().y));
  }
  draggable->SetBounds(minX, maxX, startCorner.y, startCorner.y);
  draggable->EnableBounds();

  // Read after the track click, so a jump already counts for the value in this same update.
  const float knobX = knob->GetPosition().x;
  // A value set from outside wins over the knob's position. With minX 100 and range 260, a value
  // of 0.5 puts the knob at 230. The flag starts raised, so a new slider's first full pass places
  // the knob and announces the value.
  if (m_valueChanged)
  {
    knob->SetScreenPosition(Math::Point2D(range * m_value + minX, knob->GetPosition().y));
    Announce(m_value);
    m_valueChanged = false;
  }
  else if (range != 0.0f)
  {
    // A track without width has no positions to read: the value stays.
    m_value = (knobX - minX) / range;
    if (!(m_value == m_previousValue))
      Announce(m_value);
  }
  if (m_usingNotches && !m_notchValues.empty())
  {
    // The value and the knob snap together. With five notches, 0.3 is nearest to 0.25, and the
    // knob goes to 100 + 65 = 165 in the example above.
    const float notch = m_notchValues[NearestNotch()];
    knob->SetScreenPosition(Math::Point2D(range * notch + minX, knob->GetPosition().y));
    m_value = notch;
  }
  // Comes after the snapping, so the text shows the notch value.
  if (Text* text = knobObject->GetComponent<Text>())
    text->SetText(Fixed6(m_value));
  // The filled section reaches as far as the knob's local x. At 0 it has no length and its sprite
  // is hidden instead.
  filled->SetScale(Math::Vector2D(knob->GetLocalPosition().x, filled->GetSize().y));
  if (Sprite* sprite = Part(m_midFilled)->GetComponent<Sprite>())
  {
    // UpdateChildren is public and can be called directly on a disabled slider; the m_disabled
    // test keeps the section hidden then.
    if (knob->GetLocalPosition().x == 0.0f)
      sprite->SetVisible(false);
    else if (!m_disabled)
      sprite->SetVisible(true);
  }
  m_previousValue = m_value;
}

// Disabling hides the caps and both track sections. The knob's sprite is left alone, but its
// Button and Draggable stop taking part. Before Initialize there are no parts, and only the flag
// is stored. Enabling shows the filled section even at value 0, until the next update hides it
// again.
void Slider::SetDisabled(const bool& disabled)
{
  m_disabled = disabled;
  for (unsigned id : {m_startCap, m_endCap, m_midUnfilled, m_midFilled})
    if (GameObject* part = Part(id))
      if (Sprite* sprite = part->GetComponent<Sprite>())
        sprite->SetVisible(!disabled);
  if (GameObject* knob = Part(m_knob))
  {
    if (Button* button = knob->GetComponent<Button>())
      button->SetDisabled(disabled);
    if (Draggable* draggable = knob->GetComponent<Draggable>())
      draggable->SetDisabled(disabled);
  }
}

void Slider::SetValue(const float& value)
{
  m_value = value;
  if (m_value < 0.0f)
    m_value = 0.0f;
  if (m_value > 1.0f)
    m_value = 1.0f;
  // Without this flag the next update would read the value back from the knob's old position and
  // lose the new one.
  m_valueChanged = true;
}

// Before Initialize only the flag is stored, and Initialize builds the list. Switching notches off
// keeps the old list, but nothing snaps to it while the flag is down.
void Slider::SetUsingNotches(const bool& usingNotches)
{
  m_usingNotches = usingNotches;
  if (m_initialized && usingNotches)
    BuildNotches();
}

void Slider::SetNotches(const unsigned& notches)
{
  m_notches = notches;
  // With notches off the count is only stored; SetUsingNotches builds the list from it later.
  if (m_initialized && m_usingNotches)
    BuildNotches();
}

// The new value is stored at once, so two calls before an update move two steps: with five
// notches, 0.25 becomes 0.75. At the last notch it stays there. Without notches SetValue limits
// the sum, so 0.95 plus a step of 0.1 gives 1.
void Slider::IncrementSlider()
{
  if (m_usingNotches && !m_notchValues.empty())
  {
    const size_t k = NearestNotch();
    SetValue(m_notchValues[k + 1 < m_notchValues.size() ? k + 1 : k]);
  }
  else
    SetValue(GetValue() + m_step);
}

void Slider::DecrementSlider()
{
  if (m_usingNotches && !m_notchValues.empty())
  {
    const size_t k = NearestNotch();
    // The index is unsigned, so notch 0 is caught before the subtraction could wrap around.
    SetValue(m_notchValues[k == 0 ? 0 : k - 1]);
  }
  else
    SetValue(GetValue() - m_step);
}

void Slider::SetKnobCursorState(OverState state)
{
  // The lookup gives null before Initialize and after Uninitialize, so these three knob calls then
  // do nothing.
  GameObject* knob = Part(m_knob);
  if (Button* button = knob ? knob->GetComponent<Button>() : nullptr)
    button->SetCursorState(state);
}

void Slider::SetKnobControllerPressed(bool pressed)
{
  GameObject* knob = Part(m_knob);
  if (Button* button = knob ? knob->GetComponent<Button>() : nullptr)
    button->SetControllerPressed(pressed);
}

void Slider::SetKnobSelected(bool selected)
{
  GameObject* knob = Part(m_knob);
  if (Button* button = knob ? knob->GetComponent<Button>() : nullptr)
    button->SetSelected(selected);
}

// Only ids of parts that were built are handed over for destruction. Clearing the ids afterwards
// makes later lookups return null instead of searching for destroyed objects.
void Slider::Uninitialize()
{
  std::vector<unsigned> parts;
  for (unsigned id : {m_startCap, m_endCap, m_midUnfilled, m_midFilled, m_knob})
    if (id != 0)
      parts.push_back(id);
  Graphics::DestroyChildren(*this, parts);
  m_startCap = m_endCap = m_midUnfilled = m_midFilled = m_knob = 0;
  m_widgetEntry.Leave(*this);
}

// Part ids, the transform pointer, the list entry and m_initialized keep their defaults in the
// copy, so its notch setters only store until its own Initialize has run.
std::unique_ptr<Component> Slider::Clone() const
{
  auto clone = std::make_unique<Slider>();
  clone->m_startCapName = m_startCapName;
  clone->m_endCapName = m_endCapName;
  clone->m_midUnfilledName = m_midUnfilledName;
  clone->m_midFilledName = m_midFilledName;
  clone->m_knobName = m_knobName;
  clone->m_sliderName = m_sliderName;
  clone->m_disabled = m_disabled;
  clone->m_value = m_value;
  clone->m_valueChanged = m_valueChanged;
  clone->m_usingNotches = m_usingNotches;
  clone->m_notches = m_notches;
  clone->m_notchValues = m_notchValues;
  clone->m_step = m_step;
  return clone;
}

const Meta::Data* Slider::GetType() const
{
  return &Meta::TypeOf<Slider>();
}

template <>
void Meta::Register<Slider>(Meta::Data& record)
{
  Meta::Registrar<Slider> r(record, "Slider");
  r.ValueHandler();
  r.Description(
    "A horizontal value slider from 0 to 1 with a draggable knob and optional notches.");
  r.Parent<Component>();
  Component::RegisterComponentType<Slider>("Slider", &record);
  // Matches Initialize, which returns early without a PivotTransform.
  Engine::DeclareRequired("Slider", "PivotTransform", "the slider is not built");
  // Adds a "Slider" property to the record of GameObject, so the component can be reached from its
  // object through the registry.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Slider*>::Create(
      "Slider", &GameObject::GetComponent<Slider>))
    .SetExpose();
  // Exposed but, unlike the value and the notch settings, not marked for serialization.
  r.AddProperty(Meta::Property_class<Slider, bool, const bool&>::Create(
                  "Disabled", &Slider::IsDisabled, &Slider::SetDisabled))
    .SetExpose();
  r.AddProperty(Meta::Property_class<Slider, float, const float&>::Create(
                  "Value", &Slider::GetValue, &Slider::SetValue))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Slider, bool, const bool&>::Create(
                  "UsingNotches", &Slider::IsUsingNotches, &Slider::SetUsingNotches))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Slider, unsigned, const unsigned&>::Create(
                  "Notches", &Slider::GetNotches, &Slider::SetNotches))
    .SetExpose()
    .SetSerialize();
  r.Comment("Archetypes of the five parts.");
  r.AddMember("startCapName", &Slider::m_startCapName).SetExpose().SetSerialize();
  r.AddMember("endCapName", &Slider::m_endCapName).SetExpose().SetSerialize();
  r.AddMember("midUnfilledName", &Slider::m_midUnfilledName).SetExpose().SetSerialize();
  r.AddMember("midFilledName", &Slider::m_midFilledName).SetExpose().SetSerialize();
  r.AddMember("knobName", &Slider::m_knobName).SetExpose().SetSerialize();
  r.AddMember("sliderName", &Slider::m_sliderName).SetExpose().SetSerialize();
  r.Comment("The change of IncrementSlider and DecrementSlider without notches.");
  r.AddMember("step", &Slider::m_step).SetExpose().SetSerialize();
  // This entry writes the member directly and rebuilds nothing, while the "Notches" property goes
  // through SetNotches.
  r.AddMember("notches", &Slider::m_notches).SetExpose().SetSerialize();
  r.AddMethod("IncrementSlider", &Slider::IncrementSlider).SetExpose();
  r.AddMethod("DecrementSlider", &Slider::DecrementSlider).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

// The members are exposed for reading by receivers but not marked for serialization.
template <>
void Meta::Register<SliderEvent>(Meta::Data& record)
{
  Meta::Registrar<SliderEvent> r(record, "SliderEvent");
  r.ValueHandler();
  r.Description("Sent by a slider whose value changed.");
  r.Parent<Event>();
  r.AddMember("Value", &SliderEvent::m_Value).SetExpose();
  r.AddMember("Notch", &SliderEvent::m_Notch).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
