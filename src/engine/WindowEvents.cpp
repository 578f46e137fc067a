/*
 * Ties each window event class to its own type record.
 */
#include "engine/WindowEvents.h"

#include "engine/TypeRecord.h"

const Meta::Data* WindowResize::GetType() const
{
  return &Meta::TypeOf<WindowResize>();
}

const Meta::Data* WindowFocus::GetType() const
{
  return &Meta::TypeOf<WindowFocus>();
}
