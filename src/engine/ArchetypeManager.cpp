#include "engine/ArchetypeManager.h"

#include "engine/GameObject.h"
#include "engine/SingleInstance.h"
#include "engine/TypeRecord.h"

namespace Engine
{
namespace
{
SingleInstance<ArchetypeManager> g_Instance;
}

ArchetypeManager& ArchetypeManager::Get()
{
  return g_Instance.Get();
}

void ArchetypeManager::Destroy()
{
  g_Instance.Destroy();
}

ArchetypeManager::ArchetypeManager() = default;
ArchetypeManager::~ArchetypeManager() = default;

const Meta::Data* ArchetypeManager::GetType() const
{
  return &Meta::TypeOf<ArchetypeManager>();
}

void ArchetypeManager::LoadArchetypes()
{
  // The archetype files are read by the archetype reader, which adds each
  // archetype through AddArchetype.
}

unsigned ArchetypeManager::AddArchetype(std::unique_ptr<GameObject> archetype)
{
  m_Archetypes.push_back(std::move(archetype));
  const unsigned id = GetArchetypeCount();
  if (m_Archetypes.back())
    m_Archetypes.back()->SetArchetype(id);
  return id;
}

void ArchetypeManager::RemoveArchetype(unsigned id)
{
  if (id >= 1 && id <= m_Archetypes.size())
    m_Archetypes[id - 1].reset();
}

const GameObject* ArchetypeManager::GetArchetype(unsigned id) const
{
  if (id == 0 || id > m_Archetypes.size())
    return nullptr;
  return m_Archetypes[id - 1].get();
}
}
