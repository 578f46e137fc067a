#include "editor/EditorSystem.h"

#include "core/SingleInstance.h"
#include "reflection/Registrar.h"

namespace
{
Engine::SingleInstance<EditorSystem> g_Instance;
}

EditorSystem& EditorSystem::Get()
{
  return g_Instance.Get();
}

bool EditorSystem::Exists()
{
  return g_Instance.Exists();
}

const Meta::Data* EditorSystem::GetType() const
{
  return &Meta::TypeOf<EditorSystem>();
}

void EditorSystem::Update(float) {}

template <>
void Meta::Register<EditorSystem>(Meta::Data& record)
{
  Meta::Registrar<EditorSystem> r(
    record, "Editor", Meta::DerivedClassInfoNoCopyConstructor<EditorSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
