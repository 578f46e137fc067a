#include "physics/CollisionEvents.h"

#include "reflection/Registrar.h"

namespace
{
// The record of one contact event class: parent Event, received but never
// made by scripts, "Id" and "Normal" readable by scripts and not written to
// files.
template <class E>
void RegisterContactEvent(Meta::Data& record, const char* name)
{
  Meta::Registrar<E> r(record, name, Meta::DerivedClassInfoNoConstructors<E>::Instance());
  r.ValueHandler();
  r.template Parent<Event>();
  r.AddMember("m_Id", static_cast<unsigned E::*>(&E::m_Id)).SetExpose();
  r.AddMember("m_Normal", static_cast<Math::Vector3D E::*>(&E::m_Normal)).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
}

const Meta::Data* Collision::GetType() const
{
  return &Meta::TypeOf<Collision>();
}

const Meta::Data* GhostCollision::GetType() const
{
  return &Meta::TypeOf<GhostCollision>();
}

const Meta::Data* DiffGroupCollision::GetType() const
{
  return &Meta::TypeOf<DiffGroupCollision>();
}

template <>
void Meta::Register<Collision>(Meta::Data& record)
{
  RegisterContactEvent<Collision>(record, "Collision");
}

template <>
void Meta::Register<GhostCollision>(Meta::Data& record)
{
  RegisterContactEvent<GhostCollision>(record, "GhostCollision");
}

template <>
void Meta::Register<DiffGroupCollision>(Meta::Data& record)
{
  RegisterContactEvent<DiffGroupCollision>(record, "DiffGroupCollision");
}
