#pragma once
#include "core/ObjectLife.h"
#include "core/PointerView.h"
#include "engine/Component.h"
#include "engine/GameObjectHandle.h"
#include "reflection/TypeOf.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
class Space;
}
namespace Meta
{
class Member;
class Property;
}
namespace Util
{
class Serializer;
}
// The engine's entity: a named object with an id, the space it lives in, the
// archetype it was made from and the ordered list of components it owns.
// Objects in a space are clones of archetypes; archetypes belong to no space.
// Code that keeps an object beyond the moment keeps its handle (GetHandle),
// which tells when the object has gone.
class GameObject
{
public:
  GameObject() = default;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  // Disconnects, stops and destroys the components; the object's life ends
  // last (handles and scripts find it until then).
  virtual ~GameObject();

  virtual const Meta::Data* GetType() const;

  // Sets every component's owner and initialises it (components added while
  // this runs are initialised in the same pass), marks the object initialized
  // and queues it for its start in the space's next update.
  void Initialize();
  // Starts only the graphics components (StartComponent) and marks the
  // object graphics-only: a graphics component added later starts as well.
  void InitializeGraphics();
  // Sets the component's owner and initialises it alone, in an object that
  // is not initialised as a whole (one that brings only some of its parts to
  // life).  The object stops each component started so before the
  // component is removed or the object deleted.
  void StartComponent(Component& component);

  // Creates a component of the registered type and appends it; it is
  // initialised at once in an initialized object.  An unknown name reports
  // "<name> is not a component!" and adds nothing.  Returns the new component.
  Component* AddComponent(const std::string& typeName);
  Component* AddComponentUninitialized(const std::string& typeName);
  // Appends a component made elsewhere, as AddComponent does.
  Component* AddComponent(std::unique_ptr<Component> component);
  Component* AddComponentUninitialized(std::unique_ptr<Component> component);
  // Puts a component made elsewhere at the place in the list (at its end
  // when the place lies beyond it), started as AddComponent starts it.
  Component* InsertComponent(std::size_t place, std::unique_ptr<Component> component);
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

  // A new object with a clone of every component, the same name,
  // archetype id, places and removal notes; no id, no space, nothing
  // initialised.
  std::unique_ptr<GameObject> Clone() const;

  // Queues the object for destruction by its space; an object without a
  // space is left alone.  Destroying it again before it is deleted has no
  // further effect.
  void Destroy();

  // The handle that finds this object while it lives.
  GameObjectHandle GetHandle() const { return GameObjectHandle(this); }
  unsigned GetId() const { return m_Id; }
  void SetId(unsigned id) { m_Id = id; }
  const std::string& GetName() const { return m_Name; }
  void SetName(const std::string& name) { m_Name = name; }
  unsigned GetArchetype() const { return m_ArchetypeId; }
  void SetArchetype(unsigned archetypeId) { m_ArchetypeId = archetypeId; }
  Engine::Space* GetSpace() const { return m_Space; }
  void SetSpace(Engine::Space* space) { m_Space = space; }
  // Where the object was read, for the reports about it: an archetype's
  // file (as a whole: the file is the object), or the line of a room's
  // object in its room file; none for an object that no file gave.  Each
  // of its components has a place of its own (Component::GetPlace).
  const Util::BlockPlace& GetPlace() const { return m_Place; }
  void SetPlace(Util::BlockPlace place) { m_Place = std::move(place); }
  // Asks for the line that holds the space, for loops over many objects
  // that read it a few objects ahead of their use.
  void PrefetchSpace() const { __builtin_prefetch(&m_Space); }

  bool IsInitialized() const { return m_Initialized; }
  bool IsStarted() const { return m_Started; }
  void SetStarted() { m_Started = true; }
  bool IsGraphicsOnly() const { return m_GraphicsOnly; }

  // The components in order (owned by the object).
  Util::PointerView<Component> GetComponents() const
  {
    return Util::PointerView<Component>(m_Components);
  }

  // The object's life, which its handles and the references scripts hold
  // of it ask: a script that kept one after the object was deleted gets an
  // error, not freed memory.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

  // ---- objects as differences from their archetype (GameObjectDiff.cpp) ----

  // The difference of one component type between two objects.  The member
  // and property records belong to the type records.
  struct ComponentDiff
  {
    unsigned typeId = 0;
    // The other object has a component of this type and this one has none.
    bool missing = false;
    // This object has a component of this type and the other one has none.
    bool added = false;
    std::vector<Meta::Member*> changedMembers;
    std::vector<Meta::Property*> changedProperties;
  };

  // Writes the components as blocks of what differs from the archetype's
  // component of the same type (or from a new component of the type), then a
  // removal block "~Type" for each archetype component the object lacks.
  // With no archetype every component is written with its non-default values.
  void WriteStream(Util::Serializer& serializer, const GameObject* archetype) const;
  // The difference of a component against another of its type (or null).
  static ComponentDiff MakeComponentDiff(const Component& component, const Component* other);
  // The differences of this object's components against the other object's.
  std::vector<ComponentDiff> Diff(const GameObject& other) const;
  // Changes this object the way its archetype changed from `before` to
  // `after` (diffs = after.Diff(before)), where it still agrees with `before`
  // and does not state the entry (Component::GetStatedEntries).  A component
  // the archetype gains is not added where the object notes it removed
  // (NoteRemoved); one it loses stays whole where the object states entries
  // of it or holds values of its own there.
  void ApplyArchetypeChange(const std::vector<ComponentDiff>& diffs, const GameObject& before,
                            const GameObject& after);
  // The component types that the object does without by its own choice,
  // although its archetype has or may have them again: the removal blocks
  // of its room file, and the components of its archetype removed from it
  // in the editor (RemoveOwnComponent).  Adding a component of the type
  // ends its note.  The object's file keeps a removal block for each noted
  // type it lacks, also while the archetype lacks the type (WriteStream),
  // so that an archetype that loses a component for a while and gets it
  // back does not give it back to the objects that removed it.
  void NoteRemoved(const std::string& typeName);
  bool IsNotedRemoved(const std::string& typeName) const;
  const std::vector<std::string>& GetRemovedTypes() const { return m_RemovedTypes; }
  // Removes the component as an edit of this object: RemoveComponent, and a
  // note of its type when the object's archetype has a component of it.
  void RemoveOwnComponent(Component* component);
  // True when both objects have components of the same types in the same
  // order, each holding the same values (every entry written to files, those
  // of its base types included; a script component's variables).
  bool HasSameComponents(const GameObject& other) const;
  // Takes the other object's components (in its order), its place and its
  // removal notes in place of its own, which end: the object becomes what
  // the other is and stays itself (its handles, its id, its name).  An
  // initialised object initialises the components taken, a graphics-only
  // one starts their graphics parts.  The other object must not run; it is
  // left without components.
  void TakeComponentsOf(GameObject& other);
  // Makes the other object's graphics components equal to this object's,
  // type by type in the order of the type list.
  void CopyGraphicsComponents(GameObject& other) const;
  // Copies every member and property written to files, of the component's
  // type and its bases below Component, from one component to another of
  // the same type.
  static void CopyComponentValues(const Component& from, Component& to);
  // Copies only the members and properties of the difference.
  static void CopyComponentValues(const Component& from, Component& to,
                                  const ComponentDiff& changes);
  // The component panel of the in-game editor (inside a GUI frame); true
  // when a component's fields changed or a restore was asked for.
  bool DisplayToEditor();
  // The panel's "Restore": replaces the component by a clone of its
  // reference (RestoreReference), or by a new one of its type, at the end
  // of the list, started as AddComponent starts components.  Returns the
  // replacement.
  Component* RestoreComponent(Component* component);
  // The reference a component is restored to: the component of its type of
  // the archetype as its file holds it, whatever edits of the archetype are
  // not saved yet (null when that lacks one, or when this object is the
  // archetype itself).
  const Component* RestoreReference(const Component& component) const;
  // The archetype's component of the component's type, as the editor holds
  // the archetype now (null when the archetype lacks one or is this object).
  const Component* ArchetypeComponent(const Component& component) const;

  // How script components take part in differences: their variables are
  // compared and carried over by the scripting layer's own routines.
  using ScriptDiff =
    std::function<void(const Component& component, const Component* other, ComponentDiff& diff)>;
  using ScriptApply = std::function<void(Component& component, const ComponentDiff& diff,
                                         const Component& before, const Component& after)>;
  static void SetScriptDiffRoutines(const Meta::Data* scriptType, ScriptDiff diff,
                                    ScriptApply apply);

  // Adds to GameObject's type record a read-only property of the name whose
  // value is the object's first component of the type id (a script
  // component type's accessor).  The scripting layer installs how the
  // accessor is made, so that scripts get the component as an object of the
  // script component class.
  static void RegisterLuaComponentName(const std::string& name, unsigned typeId);
  using LuaComponentNameRegistrar = void (*)(const std::string& name, unsigned typeId);
  static void SetLuaComponentNameRegistrar(LuaComponentNameRegistrar registrar);

  // The component types that their registrations declare graphics or
  // particle components (Engine::TypeKind).
  static bool IsGraphicsComponentType(const Meta::Data* type);
  static bool IsParticleComponentType(const Meta::Data* type);

  // Notes the entries of the difference as stated by the component
  // (Component::NoteStated): a person set them.
  static void NoteStated(Component& component, const ComponentDiff& changes);

private:
  // True when the object is the archetype of its id itself (not one made
  // from it).
  bool IsArchetypeItself() const;
  Component* Append(std::unique_ptr<Component> component, bool initialize);
  Component* Insert(std::size_t place, std::unique_ptr<Component> component, bool initialize);
  // The list entry that owns the component, or null.
  std::unique_ptr<Component>* FindOwned(const Component* component);
  void DisconnectFromSpace(Component* component);
  // Whether the component runs: the object is initialised as a whole, or
  // the component was started alone.
  bool IsRunning(const Component* component) const;

  // First, so that it ends last: the object lives on for its handles and
  // scripts while its components are taken down.
  Util::ObjectLife m_ObjectLife;
  unsigned m_Id = 0;
  std::vector<std::unique_ptr<Component>> m_Components;
  std::string m_Name;
  Engine::Space* m_Space = nullptr;
  unsigned m_ArchetypeId = 0;
  Util::BlockPlace m_Place;
  bool m_Initialized = false;
  bool m_Started = false;
  bool m_GraphicsOnly = false;
  // The components started alone (StartComponent), not owned.
  std::vector<const Component*> m_StartedAlone;
  // The types noted as removed (NoteRemoved), in the order noted.
  std::vector<std::string> m_RemovedTypes;
};

template <class T>
T* GameObject::GetComponent() const
{
  return static_cast<T*>(GetComponent(Meta::TypeOf<T>().GetId()));
}
