#pragma once
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/DataInfo.h"
#include "reflection/LuaProperty.h"
#include "reflection/Member.h"
#include "reflection/MemberRecord.h"
#include "reflection/MethodFamilies.h"
#include "reflection/Property.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/ScriptHooks.h"
#include "reflection/TypeOf.h"

#include <memory>
#include <string>

namespace Meta
{
// The registration routine of class T: fills T's record, describes its
// entries and hands it to the script binding.  Each reflected class defines
// its specialisation in its own source file:
//
//   template <>
//   void Meta::Register<Math::Vector2D>(Meta::Data& record)
//   {
//     Meta::Registrar<Math::Vector2D> r(record, "Vector2D");   // steps 1 to 3
//     r.ValueHandler();                                        // step 4
//     r.Category("Math");                                      // step 5, in the
//     r.Constructor<>();                                       // class's own order
//     r.Constructor<float, float>();
//     r.AddMethod("Length", &Math::Vector2D::Length).SetExpose();
//     r.HandOver(Meta::OrderKey::Default);                     // step 6
//   }
//
// and adds one line for it to the ordered list in app/TypeList.cpp, which runs
// every routine exactly once, in order, before main does anything else.
template <class T>
void Register(Data& record);

// The order keys of the hand-over: when the script binding binds the class.
namespace OrderKey
{
constexpr int Default = 0; // at once (or as soon as the base class is bound)
constexpr int Script = 1;  // LuaComponent, ScriptEvent, GameState, ParticleSpawner, ParticleSystem
constexpr int Space = 2;   // Engine::Space
constexpr int GameObject = 100;
}

// The steps of the registration sequence for class T, in the order a routine
// calls them.  The constructor runs steps 1 to 3:
//   1. fills the record: name, T's size, the class information (a full
//      DerivedClassInfo unless another variant is given), built-in and enum
//      flags clear, the next type id; enters the name in the registry;
//   2. starts the script side (the Lua system exists, its constructor list is empty);
//   3. installs a class binder for T.
// The routine then calls ValueHandler (step 4, for the classes that have one),
// the items of step 5 in its own order, and last HandOver (step 6) unless the
// class is never handed to scripts.
template <class T>
class Registrar
{
public:
  Registrar(Data& record, const std::string& name,
            ClassInfo* info = DerivedClassInfo<T>::Instance())
    : m_Record(record)
  {
    m_Record.Init(name, static_cast<std::uint32_t>(sizeof(T)), info, false, false);
    GetScriptBinding().BeginRegistration();
    ScriptHooks::SetClass<T>();
  }
  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;

  Data& GetRecord() const { return m_Record; }

  // Step 4: the script value handler under the record's name.
  Registrar& ValueHandler()
  {
    ScriptHooks::RegisterValueHandler<T>(m_Record.GetName());
    return *this;
  }

  // Step 5 items.
  Registrar& Category(const std::string& category)
  {
    m_Record.SetCategory(category);
    return *this;
  }
  Registrar& Description(const std::string& description)
  {
    m_Record.SetDescription(description);
    return *this;
  }
  // The base class: parent record, then a class binder that binds T with its base.
  template <class Base>
  Registrar& Parent()
  {
    m_Record.AddParent(&TypeOf<Base>());
    ScriptHooks::SetDerivedClass<T, Base>();
    return *this;
  }
  // The base class in the record only: reflection sees the base, scripts bind
  // T as a class of its own (its class binder stays the one without a base,
  // which gives T its own "__towatch").
  template <class Base>
  Registrar& ParentRecord()
  {
    m_Record.AddParent(&TypeOf<Base>());
    return *this;
  }
  // A script constructor: the constructor object for the script binding and
  // one signature (the records of the argument types, const and reference
  // removed) in the record.
  template <class... Args>
  Registrar& Constructor()
  {
    ScriptHooks::AddConstructor<T, Args...>();
    m_Record.AddConstructorSignature(Data::Signature{&TypeOf<Args>()...});
    return *this;
  }
  // A documentation line for the next entry.
  Registrar& Comment(const std::string& line)
  {
    Meta::Comment::Add(line);
    return *this;
  }

  // Entries; each returns the handle through which the flags are set.
  template <class Function>
  Method& AddMethod(const std::string& name, Function function)
  {
    return m_Record.AddMethod(MakeMethod(name, function));
  }
  template <class Function>
  Method& AddStaticMethod(const std::string& name, Function function)
  {
    return m_Record.AddMethod(MakeStaticMethod<T>(name, function));
  }
  template <int Group, class Function>
  Method& AddOverload(const std::string& name, Function function)
  {
    return m_Record.AddOverload(MakeOverload<Group>(name, function));
  }
  Member& AddMember(std::shared_ptr<Member> member)
  {
    return m_Record.AddMember(std::move(member));
  }
  // A data member of T reached by its offset ("m_Speed", &T::m_Speed).
  template <class V>
  Member& AddMember(const std::string& name, V T::*field)
  {
    return m_Record.AddMember(MemberD_class<T, V>::Create(name, field));
  }
  Property& AddProperty(std::shared_ptr<Property> property)
  {
    return m_Record.AddProperty(std::move(property));
  }

  // Step 6: the finished record goes to the script binding with its order key.
  void HandOver(int orderKey) { GetScriptBinding().AddClass(m_Record, orderKey); }

private:
  Data& m_Record;
};
}
