#include "engine/Settings.h"

#include "engine/SingleInstance.h"
#include "engine/TypeRecord.h"

namespace
{
Engine::SingleInstance<Settings> g_Instance;
}

Settings& Settings::Get()
{
  return g_Instance.Get();
}

void Settings::Destroy()
{
  g_Instance.Destroy();
}

const Meta::Data* Settings::GetType() const
{
  return &Meta::TypeOf<Settings>();
}

void Settings::LoadSettings(const std::string&)
{
}

void Settings::SaveSettings(const std::string&)
{
}
