#pragma once
#include "core/ObjectLife.h"
#include "core/TextPlaces.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Meta
{
class Data;
}
namespace Util
{
class Serializer;
}
class GameObject;

// Base of every component.  An object owns its components and calls their
// life-cycle hooks: Initialize when the object is initialised (owner set
// first), PostInitialize in the space's next start pass, Uninitialize before
// the component is removed from a started object or the object is destroyed.
// Components have no per-frame update: one that needs it connects a handler
// to "LogicUpdate" or "GraphicsUpdate".
class Component
{
public:
  Component() = default;
  // A copy has no owner; the object that receives it sets one.  It states
  // the entries that the original states.
  Component(const Component& other) : m_Owner(nullptr), m_StatedEntries(other.m_StatedEntries) {}
  Component& operator=(const Component&) { return *this; }

  virtual void Initialize() {}
  virtual void PostInitialize() {}
  // A new component of the same type with the same values.
  virtual std::unique_ptr<Component> Clone() const = 0;
  // The editor panel; true when a value changed.  The base shows nothing
  // until the reflection layer's member widgets draw the generic panel.
  virtual bool DisplayToEditor();
  // The name and the type id of the component's type record.
  virtual std::string GetTypeName() const;
  virtual unsigned GetId() const;
  // Writes the component as a block of the members and properties that
  // differ from the reference (of the same type) or that it states
  // (GetStatedEntries); nothing when there are none and neither force flag
  // is set.
  virtual void WriteStream(Util::Serializer& serializer, const Component& reference, bool forceA,
                           bool forceB) const;
  // True when every serialized member and property of the component's own
  // type record compares equal.
  virtual bool Compare(const Component& other) const;
  virtual ~Component() = default;
  virtual void Uninitialize() {}
  virtual const Meta::Data* GetType() const = 0;

  GameObject* GetOwner() const { return m_Owner; }
  void SetOwner(GameObject* owner) { m_Owner = owner; }

  // Where the component was read from a data file, for the reports about
  // it (see Engine::DataPlace); none for one that no file gave.  A clone
  // made through CloneWithPlace has the same.
  const Util::BlockPlace& GetPlace() const { return m_Place; }
  void SetPlace(Util::BlockPlace place) { m_Place = std::move(place); }
  // A clone (Clone) that keeps this component's place.
  std::unique_ptr<Component> CloneWithPlace() const;

  // The entries (by name) that the component's object states itself, as a
  // room object does: those its room file gave it, and those a person set
  // in the editor.  A stated entry is written to the object's file whether
  // or not it equals the archetype's value, and keeps its value when the
  // archetype changes, so that what a file says stays what it says.  An
  // archetype's components state nothing (their files give every value).
  // Sorted, each name once; a copy of the component states the same.
  const std::vector<std::string>& GetStatedEntries() const { return m_StatedEntries; }
  bool States(const std::string& entry) const;
  bool StatesAny() const { return !m_StatedEntries.empty(); }
  void NoteStated(const std::string& entry);
  void ForgetStated(const std::string& entry);
  void SetStatedEntries(std::vector<std::string> entries);

  // The component's life, which the references scripts hold of it (and of
  // its members and values) ask: it ends when the component is destroyed
  // (removed from its object or with it), so that a script that kept one
  // gets an error, not freed memory.  A copy has a life of its own, which is
  // no part of its value.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

  // ---- the registry of component types ----------------------------------

  // Makes a component of a type; registered with the type.
  using Factory = std::function<std::unique_ptr<Component>()>;

  // Adds the type under the name unless the name is already registered.
  static void RegisterComponentType(const std::string& name, const Meta::Data* type,
                                    Factory factory = nullptr);
  template <class T>
  static void RegisterComponentType(const std::string& name, const Meta::Data* type)
  {
    RegisterComponentType(name, type, [] { return std::unique_ptr<Component>(new T()); });
  }
  // The record registered under the name, or null.
  static const Meta::Data* FindComponentType(const std::string& name);
  // A new component of the registered type, or null when the name is unknown.
  // Script component types are made by the script-component maker.
  static std::unique_ptr<Component> Create(const std::string& name);

  // Script component types all share one type record; the scripting layer
  // tells which record that is and how to make a component of a script type
  // (a clone of the type's prototype).
  using ScriptComponentMaker = std::function<std::unique_ptr<Component>(const std::string& name)>;
  static void SetScriptComponentMaker(const Meta::Data* scriptComponentType,
                                      ScriptComponentMaker maker);

  // Appends a required type name to a type's dependency list, unless the
  // list holds it already (a header that names it twice, a type registered
  // again).
  static void AddDependency(const std::string& name, const std::string& required);
  // Forgets a type's dependencies (its declaration is read again).
  static void RemoveDependencies(const std::string& name);
  // The names a type requires (an empty list when it has none).
  static const std::vector<std::string>& GetDependencies(const std::string& name);
  // Every registered name, sorted; built once, on the first call.
  static const std::vector<std::string>& GetComponentNames();

private:
  // First, so that it ends last, after the derived class's destructor.
  Util::ObjectLife m_ObjectLife;
  GameObject* m_Owner = nullptr;
  Util::BlockPlace m_Place;
  std::vector<std::string> m_StatedEntries;
};
