#include "rooms/RoomManager.h"

#include "core/SingleInstance.h"
#include "reflection/Registrar.h"

namespace
{
Engine::SingleInstance<RoomManager> g_Instance;
}

RoomManager& RoomManager::Get()
{
  return g_Instance.Get();
}

void RoomManager::Destroy()
{
  g_Instance.Destroy();
}

const Meta::Data* RoomManager::GetType() const
{
  return &Meta::TypeOf<RoomManager>();
}

void RoomManager::Initialize()
{
}

template <>
void Meta::Register<RoomManager>(Meta::Data& record)
{
  Meta::Registrar<RoomManager> r(record, "RoomManager",
                                 Meta::DerivedClassInfoNoCopyConstructor<RoomManager>::Instance());
  r.ValueHandler();
  r.HandOver(Meta::OrderKey::Default);
}
