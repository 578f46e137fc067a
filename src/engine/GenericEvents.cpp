#include "engine/GenericEvents.h"

#include "engine/TypeRecord.h"

namespace GenericEvent
{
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
