#pragma once
#include "engine/Component.h"
#include "reflection/TypeOf.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class Space;
}
// The engine's entity: a named object with an id, the space it lives in, the
// archetype it was made from and the ordered list of components it owns.
// Objects in a space are clones of archetypes; archetypes belong to no space.
class GameObject
{
public:
  GameObject() = default;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  // Disconnects, stops and destroys the components.
  virtual ~GameObject();

  virtual const Meta::Data* GetType() const;

  // Sets every component's owner and initialises it (components added while
  // this runs are initialised in the same pass), marks the object initialized
  // and queues it for its start in the space's next update.
  void Initialize();
  // Starts only the graphics components (editor previews).
  void InitializeGraphics();

  // Creates a component of the registered type and appends it; it is
  // initialised at once in an initialized object.  An unknown name reports
  // "<name> is not a component!" and adds nothing.  Returns the new component.
  Component* AddComponent(const std::string& typeName);
  Component* AddComponentUninitialized(const std::string& typeName);
  // Appends a component made elsewhere, as AddComponent does.
  Component* AddComponent(std::unique_ptr<Component> component);
  Component* AddComponentUninitialized(std::unique_ptr<Component> component);
  // Stops, disconnects and destroys one of this object's components.  A null
  // component, or one that belongs to another object, changes nothing.
  void RemoveComponent(Component* component);

  // The first component of the type id, or null.
  Component* GetComponent(unsigned typeId) const;
  // The first component whose type id is that of T's type record.
  template <class T>
  T* GetComponent() const;
  // The first component whose type name is exactly the name, or null.
  Component* FindComponentByName(const std::string& typeName) const;

  // True when every type that the named type requires is on the object.
  bool HasDependencies(const std::string& typeName) const;
  // False when another type of component on the object requires the type.
  bool CanRemoveComponent(const std::string& typeName) const;

  // A new object with a clone of every component, the same name and
  // archetype id; no id, no space, nothing initialised.
  std::unique_ptr<GameObject> Clone() const;

  // Queues the object for destruction by its space; an object without a
  // space is left alone.  Destroying it again before it is deleted has no
  // further effect.
  void Destroy();

  unsigned GetId() const { return m_Id; }
  void SetId(unsigned id) { m_Id = id; }
  const std::string& GetName() const { return m_Name; }
  void SetName(const std::string& name) { m_Name = name; }
  unsigned GetArchetype() const { return m_ArchetypeId; }
  void SetArchetype(unsigned archetypeId) { m_ArchetypeId = archetypeId; }
  Engine::Space* GetSpace() const { return m_Space; }
  void SetSpace(Engine::Space* space) { m_Space = space; }

  bool IsInitialized() const { return m_Initialized; }
  bool IsStarted() const { return m_Started; }
  void SetStarted() { m_Started = true; }
  bool IsGraphicsOnly() const { return m_GraphicsOnly; }
  bool IsParticlesOnly() const { return m_ParticlesOnly; }
  void SetParticlesOnly() { m_ParticlesOnly = true; }

  const std::vector<Component*>& GetComponents() const { return m_Components; }

  // The graphics component types, looked up by name on first use.
  static bool IsGraphicsComponentType(const Meta::Data* type);
  // "Emitter", "Mesh" and the types derived from "Effector" or "Mesh".
  static bool IsParticleComponentType(const Meta::Data* type);

private:
  Component* Append(std::unique_ptr<Component> component, bool initialize);
  void DisconnectFromSpace(Component* component);

  unsigned m_Id = 0;
  // Owned; kept as plain pointers so that event sends can walk them.
  std::vector<Component*> m_Components;
  std::string m_Name;
  Engine::Space* m_Space = nullptr;
  unsigned m_ArchetypeId = 0;
  bool m_Initialized = false;
  bool m_Started = false;
  bool m_GraphicsOnly = false;
  bool m_ParticlesOnly = false;
};

template <class T>
T* GameObject::GetComponent() const
{
  return static_cast<T*>(GetComponent(Meta::TypeOf<T>().GetId()));
}
