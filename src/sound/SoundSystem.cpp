#include "sound/SoundSystem.h"

#include "core/CommandLineOptions.h"
#include "core/SingleInstance.h"
#include "reflection/Registrar.h"

namespace
{
Engine::SingleInstance<SoundSystem> g_Instance;
}

SoundSystem& SoundSystem::Get()
{
  return g_Instance.Get();
}

bool SoundSystem::Exists()
{
  return g_Instance.Exists();
}

SoundSystem::SoundSystem()
{
  RegisterCommandLineOption("FMOD", [this](const char*) { m_LiveUpdate = true; });
}

const Meta::Data* SoundSystem::GetType() const
{
  return &Meta::TypeOf<SoundSystem>();
}

void SoundSystem::Initialize()
{
}

void SoundSystem::Update(float)
{
}

template <>
void Meta::Register<SoundSystem>(Meta::Data& record)
{
  Meta::Registrar<SoundSystem> r(record, "SoundSystem",
                                 Meta::DerivedClassInfoNoCopyConstructor<SoundSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
