#include "script/VirtualSystem.h"

#include "reflection/Registrar.h"

VirtualSystem::VirtualSystem(std::string scriptPath) : m_ScriptPath(std::move(scriptPath))
{
}

const Meta::Data* VirtualSystem::GetType() const
{
  return &Meta::TypeOf<VirtualSystem>();
}

void VirtualSystem::Initialize()
{
}

void VirtualSystem::Update(float)
{
}

template <>
void Meta::Register<VirtualSystem>(Meta::Data& record)
{
  Meta::Registrar<VirtualSystem> r(record, "VirtualSystem",
                                   Meta::DerivedClassInfoNoConstructors<VirtualSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
