#pragma once
#include "engine/Event.h"

#include <cstdint>

// The engine's own per-frame and per-space events, each sent under its
// registered class name.
namespace GenericEvent
{
// A space's per-frame logic tick, sent before its systems update while the
// space is neither paused nor logic-paused.
class LogicUpdate : public Event
{
public:
  LogicUpdate(float dt, float elapsed);
  const Meta::Data* GetType() const override;

  // A number that no other tick of the run has, so that handlers that share
  // work among the receivers of one tick tell ticks apart (every space
  // sends a tick of its own).
  std::uint64_t GetSerial() const { return m_Serial; }

  float m_Dt;      // the frame time given to the space's update, seconds
  float m_Elapsed; // the frame-rate controller's total elapsed time, seconds

private:
  std::uint64_t m_Serial;
};

// A space's paused flag is about to change to m_Paused.
class Pause : public Event
{
public:
  explicit Pause(bool paused) : m_Paused(paused) {}
  const Meta::Data* GetType() const override;

  bool m_Paused;
};

// A space's hidden flag is about to change to m_Hidden.
class Hide : public Event
{
public:
  explicit Hide(bool hidden) : m_Hidden(hidden) {}
  const Meta::Data* GetType() const override;

  bool m_Hidden;
};

// The end of every frame, sent by the frame-rate controller through the
// engine's event manager only.
class EndOfFrame : public Event
{
public:
  const Meta::Data* GetType() const override;
};
}
