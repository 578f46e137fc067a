#pragma once
#include "engine/Component.h"
#include "math/Vector2D.h"
#include "reflection/Serializer.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class Event;
class Form;
namespace Engine
{
class EventManager;
}

// One authored link of a button graph: from the widget named From, the
// widget named To lies in Direction (x to the right, y upwards, any length).
// Its values travel only in its text form (see the ValueText below).
struct ButtonGraphInfo
{
  std::string From;
  std::string To;
  Math::Vector2D Direction;

  bool operator==(const ButtonGraphInfo& other) const
  {
    return From == other.From && To == other.To && Direction == other.Direction;
  }
};

// One entry of a widget's neighbour list: the neighbour and the direction towards it.
struct ButtonGraphLink
{
  std::string Name;
  Math::Vector2D Direction;
};

// Lets game controllers and the keyboard move a highlight between the
// buttons and sliders of the form on the same object.  The authored links
// ("Graph") become a two-way neighbour table; once a logic frame each player
// (0 to 3 the controllers, 4 keyboard and mouse) that pushes a stick or a
// D-pad moves the one current widget to the first neighbour that lies within
// 30 degrees of the push, then again every 0.2 s while the push lasts.
// Pushing left or right on a slider also steps it.  The mouse hovering a
// widget makes it the current one.  The form (or panel) switches the graph
// on and off with its "Disabled".
class ButtonGraph : public Component
{
public:
  static constexpr unsigned kPlayers = 5;
  static constexpr float kStickThreshold = 0.5f;
  static constexpr float kRepeatDelay = 0.2f;
  // 30 degrees in radians.
  static constexpr float kTolerance = 0.52359877f;

  ButtonGraph() = default;

  // Builds the neighbour table and names the first link's From as current;
  // connects nothing and selects nothing (SetActive does).
  void Initialize() override;
  // A copy of every setting and of the neighbour table; inactive and with no
  // owner.
  std::unique_ptr<Component> Clone() const override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  // On: listens to the input and hover events and selects the first link's
  // From (On); off: stops listening, leaving the selection as it is.  Either
  // way the repeat timers are cleared and the confirm button counts as up.
  void SetActive(bool active);
  bool IsActive() const { return m_Active; }
  // Sets or clears the selection flags of the form's widget of the name.
  void SetSelection(const std::string& name, bool select, bool setOn);
  // One navigation step of one player with the pushed vector v.
  void Navigate(const Math::Vector2D& v, unsigned player);

  const std::string& GetCurrent() const { return m_Current; }
  // The neighbours of a widget in table order (empty when it has none).
  const std::vector<ButtonGraphLink>& GetNeighbours(const std::string& name) const;
  float GetRepeatTimer(unsigned player) const
  {
    return player < kPlayers ? m_RepeatTimers[player] : 0.0f;
  }

  // ---- event handlers ----------------------------------------------------
  void OnPlayerVectors(Event* event);
  void OnConfirmTriggered(Event* event);
  void OnConfirmReleased(Event* event);
  void OnButtonMouseOnto(Event* event);
  void OnDPadPressed(Event* event, const std::string& eventName);
  void OnLogicUpdate(Event* event);

  std::vector<ButtonGraphInfo> m_Graph;

private:
  Form* OwnerForm() const;
  Engine::EventManager* SpaceEvents() const;
  void Connect(Engine::EventManager& events);
  void ClearTimers();
  // The hovered widget of the name becomes the current one, selected.
  void ChooseByPointer(const std::string& name);
  // Deselects the current widget when the pointer chose it and has left the
  // window since.
  void DropWhatThePointerChoseOutside();

  std::array<Math::Vector2D, kPlayers> m_StickVectors{};
  std::array<Math::Vector2D, kPlayers> m_DPadVectors{};
  std::array<float, kPlayers> m_RepeatTimers{};
  bool m_Active = false;
  bool m_ConfirmHeld = false;
  std::string m_Current;
  // The current widget was selected by the pointer hovering it.
  bool m_PointerChose = false;
  // The current widget lost its selection when the pointer that chose it
  // left the window: it is where navigation goes on from, and the confirm
  // button presses nothing, until a widget is chosen again.
  bool m_CurrentDropped = false;
  std::map<std::string, std::vector<ButtonGraphLink>> m_Neighbours;
  // The event manager the handlers are connected to while active.
  Engine::EventManager* m_Connected = nullptr;
};

namespace Util
{
// The text form of one link: { "From" "To" { x y } }.  Reading takes exactly
// these tokens in this order (white space between them free): "{", two
// quoted strings, the direction's block and "}"; anything else fails the
// stream, which ends the list and is reported by the reader of the entry.
template <>
struct ValueText<ButtonGraphInfo, ValueKind::Object> : EntryLine<ButtonGraphInfo>
{
  static void Write(Serializer& serializer, const ButtonGraphInfo& value);
  static void Read(Serializer& serializer, ButtonGraphInfo& value);
  static bool Equal(const ButtonGraphInfo& a, const ButtonGraphInfo& b) { return a == b; }
};
}
