#pragma once
#include "engine/Component.h"
#include "engine/Event.h"
#include "graphics/UiWidget.h"
#include "ui/WidgetListEntry.h"

#include <string>
#include <vector>

class PivotTransform;
enum class OverState : int;

// Announced as <slider object name> + "ValueUpdated" when a slider's value
// changes; the notch is always -1.
class SliderEvent : public Event
{
public:
  SliderEvent() = default;
  const Meta::Data* GetType() const override;

  float m_Value = 0.0f;
  int m_Notch = -1;
};

// A horizontal value slider (0 at the left end, 1 at the right end) built
// from five parts created from archetypes: start cap, end cap, track,
// filled section and a knob that carries a Draggable and a Button.  Clicking
// the track away from the knob jumps the knob to the pointer; with notches
// the value snaps to evenly spaced notch values.  Every change is announced
// once with a SliderEvent.
class Slider : public Component, public Graphics::UiWidget
{
public:
  Slider() = default;
  ~Slider() override;

  void Initialize() override;
  // A copy holds the settings and the value; it builds its own parts at its
  // Initialize (it never refers to a live slider's parts).
  std::unique_ptr<Component> Clone() const override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  void Update(float dt) override;
  // Places the parts, handles the track click, reads or moves the knob,
  // announces a changed value and snaps to the nearest notch.
  virtual void UpdateChildren();
  virtual void SetDisabled(const bool& disabled);
  virtual bool IsDisabled() const { return m_disabled; }
  virtual float GetValue() const { return m_value; }
  // Stores the value limited to 0..1; the knob moves on the next update.
  virtual void SetValue(const float& value);
  virtual bool IsUsingNotches() const { return m_usingNotches; }
  virtual void SetUsingNotches(const bool& usingNotches);
  virtual unsigned GetNotches() const { return m_notches; }
  // After Initialize the notch values are built again for the new count.
  virtual void SetNotches(const unsigned& notches);
  virtual std::string GetSliderName() const { return m_sliderName; }
  virtual void SetSliderName(const std::string& name) { m_sliderName = name; }

  // The next notch, or the value plus the step.
  void IncrementSlider();
  // The previous notch, or the value minus the step.
  void DecrementSlider();

  // The knob's Button receives these from the button graph (nothing without one).
  void SetKnobCursorState(OverState state);
  void SetKnobControllerPressed(bool pressed);
  void SetKnobSelected(bool selected);

  GameObject* GetKnob() const { return Part(m_knob); }
  const std::vector<float>& GetNotchValues() const { return m_notchValues; }

  std::string m_startCapName;
  std::string m_endCapName;
  std::string m_midUnfilledName;
  std::string m_midFilledName;
  std::string m_knobName;
  std::string m_sliderName;
  float m_step = 0.1f;
  unsigned m_notches = 2;

private:
  GameObject* Part(unsigned id) const;
  PivotTransform* PartTransform(unsigned id) const;
  void BuildNotches();
  // Index of the notch nearest to the value (the first of equally near ones).
  size_t NearestNotch() const;
  void Announce(float value) const;

  // The parts are held by object id and looked up when needed.
  unsigned m_startCap = 0;
  unsigned m_endCap = 0;
  unsigned m_midUnfilled = 0;
  unsigned m_midFilled = 0;
  unsigned m_knob = 0;
  bool m_disabled = false;
  PivotTransform* m_transform = nullptr;
  float m_value = 0.0f;
  float m_previousValue = 0.0f;
  bool m_valueChanged = true;
  bool m_usingNotches = false;
  bool m_initialized = false;
  std::vector<float> m_notchValues;
  Graphics::WidgetListEntry m_widgetEntry{Graphics::WidgetList::Sliders};
};
