#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Meta
{
class Data;
}
class GameObject;

namespace Engine
{
// The archetypes: named object templates, numbered from 1 in load order.
// Objects in a space are clones of them.
class ArchetypeManager
{
public:
  static ArchetypeManager& Get();
  // Destroys the archetypes (shutdown).
  static void Destroy();

  ArchetypeManager();
  ArchetypeManager(const ArchetypeManager&) = delete;
  ArchetypeManager& operator=(const ArchetypeManager&) = delete;
  virtual ~ArchetypeManager();
  virtual const Meta::Data* GetType() const;

  // Reads every archetype file of the data folder.
  void LoadArchetypes();

  // Adds an archetype and returns its id (1-based).
  unsigned AddArchetype(std::unique_ptr<GameObject> archetype);
  // Deletes an archetype; its id stays taken and finds nothing from now on.
  void RemoveArchetype(unsigned id);
  // The archetype of the id, or null for 0, an id beyond the list or a
  // deleted archetype.
  const GameObject* GetArchetype(unsigned id) const;
  unsigned GetArchetypeCount() const { return static_cast<unsigned>(m_Archetypes.size()); }

private:
  std::vector<std::unique_ptr<GameObject>> m_Archetypes;
};
}
