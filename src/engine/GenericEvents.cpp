/*
 * Numbers the logic ticks and gives each event its type record, whose name
 * Manager::BroadcastEventByType sends it under.
 */
#include "engine/GenericEvents.h"

#include "engine/TypeRecord.h"

namespace GenericEvent
{
namespace
{
// Ticks are made on the main thread only.
std::uint64_t g_LastLogicUpdate = 0;
}

// The counter is raised before it is read, so the first tick has serial 1.
LogicUpdate::LogicUpdate(float dt, float elapsed)
  : m_Dt(dt), m_Elapsed(elapsed), m_Serial(++g_LastLogicUpdate)
{
}

const Meta::Data* LogicUpdate::GetType() const
{
  return &Meta::TypeOf<GenericEvent::LogicUpdate>();
}

const Meta::Data* Pause::GetType() const
{
  return &Meta::TypeOf<GenericEvent::Pause>();
}

const Meta::Data* Hide::GetType() const
{
  return &Meta::TypeOf<GenericEvent::Hide>();
}

const Meta::Data* EndOfFrame::GetType() const
{
  return &Meta::TypeOf<GenericEvent::EndOfFrame>();
}
}
