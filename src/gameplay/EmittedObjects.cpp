/*
 * Supplies the reflection record of the event that tells an emitter's object how many objects a
 * step emitted.
 */
#include "gameplay/EmittedObjects.h"

#include "reflection/Registrar.h"

const Meta::Data* EmittedObjects::GetType() const
{
  return &Meta::TypeOf<EmittedObjects>();
}

template <>
void Meta::Register<EmittedObjects>(Meta::Data& record)
{
  Meta::Registrar<EmittedObjects> r(record, "EmittedObjects", NoConstructors<EmittedObjects>());
  r.ValueHandler();
  r.Description("Sent by an Emitter to its own object after a step that emitted objects.");
  r.Parent<Event>();
  r.Comment("How many objects the step emitted.");
  // Exposed for reading but not marked for serialization, unlike the effectors' settings.
  r.AddMember("m_EmittedObjects", &EmittedObjects::m_EmittedObjects).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
