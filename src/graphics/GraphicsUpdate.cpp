#include "graphics/GraphicsUpdate.h"

#include "reflection/Registrar.h"

const Meta::Data* GraphicsUpdate::GetType() const
{
  return &Meta::TypeOf<GraphicsUpdate>();
}

template <>
void Meta::Register<GraphicsUpdate>(Meta::Data& record)
{
  Meta::Registrar<GraphicsUpdate> r(
    record, "GraphicsUpdate", Meta::DerivedClassInfoNoConstructors<GraphicsUpdate>::Instance());
  r.ValueHandler();
  // Bound in scripts as a class of its own (no base in Lua), so its watch
  // table lists "Dt".
  r.ParentRecord<Event>();
  r.AddMember("m_Dt", &GraphicsUpdate::m_Dt).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
