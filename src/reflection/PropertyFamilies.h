#pragma once
// The property record families: values reached through functions of their
// object rather than by offset.
//   Property_class          getter and setter member functions (read-write)
//   Property_get_class      a getter member function only (read-only)
//   Property_class_new      the fallback for names a script adds to objects
//   Property_class_newscript  the same, handled by a script object inside C
//   Property_class_func     getter and setter function objects over the
//                           script state (script variables, settings)
//   Property_get_class_func a getter function object only (script systems)
// Property_static_class (no object) is in Property.h.  Only Property_class
// writes and reads the text format; the others have no line in files.  The
// script binding (ScriptHooks) stores the closures that each record's BindLua asks for.
#include "core/GameLog.h"
#include "reflection/Any.h"
#include "reflection/Property.h"
#include "reflection/ScriptValue.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "reflection/ValueEdit.h"
#include "reflection/ValueText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace Meta
{
// A readable and writable property: the value type is S without reference
// and const; G may be a constant reference to it.
template <class C, class G, class S>
class Property_class : public Property
{
public:
  using Value = std::remove_cv_t<std::remove_reference_t<S>>;
  using GetterFunction = G (C::*)() const;
  using SetterFunction = void (C::*)(S);

  Property_class(const std::string& name, GetterFunction getter, SetterFunction setter)
    : Property(&TypeOf<Value>(), name), m_Getter(getter), m_Setter(setter)
  {
  }

  static std::shared_ptr<Property_class> Create(const std::string& name, GetterFunction getter,
                                                SetterFunction setter)
  {
    return std::make_shared<Property_class>(name, getter, setter);
  }
  // The same where scripts set the value through a setter of their own, one
  // that may refuse a value by throwing luabridge::ScriptError (the script
  // gets it as a Lua error); files, the editor and copies use `setter`.
  static std::shared_ptr<Property_class> Create(const std::string& name, GetterFunction getter,
                                                SetterFunction setter, SetterFunction scriptSetter)
  {
    auto property = std::make_shared<Property_class>(name, getter, setter);
    property->m_ScriptSetter = scriptSetter;
    return property;
  }

  Any Get(void* object) const override { return Any(Value(Call(object))); }
  void Set(void* object, const void* value) const override
  {
    if (!m_Setter)
    {
      ReportReadOnly(TypeOf<C>());
      return;
    }
    (static_cast<C*>(object)->*m_Setter)(*static_cast<const Value*>(value));
  }
  void PushLua(lua_State* state, void* object) const override
  {
    ScriptValue::Push(state, Value(Call(object)));
  }
  bool HasSetter() const override { return m_Setter != nullptr; }

  void Serialize(void* object, Util::Serializer& serializer) const override
  {
    if (IsSerialized())
      serializer.WriteVariable(GetName(), Value(Call(object)));
  }
  // Reads into a temporary and stores it through Set.
  void Deserialize(void* object, Util::Serializer& serializer) const override
  {
    Value value{};
    if constexpr (Util::ReadsOverPresentValue<Value>())
      value = Value(Call(object));
    Util::ValueText<Value>::Read(serializer, value);
    Set(object, &value);
  }
  // The widget works on a copy; the setter is called only on a change.
  bool Edit(void* object) const override
  {
    Value value(Call(object));
    if (!ValueEdit<Value>::Edit(GetName().c_str(), value))
      return false;
    if (m_Setter)
      (static_cast<C*>(object)->*m_Setter)(value);
    return true;
  }
  bool Compare(void* object, void* other) const override
  {
    return Util::ValueText<Value>::Equal(Value(Call(object)), Value(Call(other)));
  }
  // Through the functions: the source's getter, then the destination's setter.
  void SetFromOther(void* destination, void* source) const override
  {
    if (m_Setter)
      (static_cast<C*>(destination)->*m_Setter)(Call(source));
  }

  GetterFunction GetGetterFunction() const { return m_Getter; }
  SetterFunction GetSetterFunction() const { return m_Setter; }

  // The getter in the class and const getter tables; the setter, when there
  // is one (the scripts' own, when given), in the class setter table.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed())
      ScriptHooks::BindProperty(scriptClass, GetName(), m_Getter,
                                m_Setter && m_ScriptSetter ? m_ScriptSetter : m_Setter);
  }

private:
  G Call(void* object) const { return (static_cast<const C*>(object)->*m_Getter)(); }

  GetterFunction m_Getter;
  SetterFunction m_Setter;
  SetterFunction m_ScriptSetter = nullptr;
};

namespace PropertyDetail
{
// The value of a read-only property in an Any: values are copied; for an
// object pointer the Any has the pointed-to type's record and a copy of the
// object when that type can be copied (nothing for null or uncopyable types).
template <class T>
Any MakeAny(const T& value)
{
  if constexpr (std::is_pointer_v<T>)
  {
    Data* type = &TypeOf<T>();
    const ClassInfo* info = type->GetClassInfo();
    void* copy = value && info && info->IsCopyable() ? info->NewCopy(value) : nullptr;
    return Any::Adopt(type, copy);
  }
  else
    return Any(std::remove_cv_t<std::remove_reference_t<T>>(value));
}
}

// A read-only property: a getter member function.  Writing reports the
// property as read-only and changes nothing.
template <class C, class T>
class Property_get_class : public Property
{
public:
  using GetterFunction = T (C::*)() const;

  Property_get_class(const std::string& name, GetterFunction getter)
    : Property(&TypeOf<T>(), name), m_Getter(getter)
  {
  }

  static std::shared_ptr<Property_get_class> Create(const std::string& name, GetterFunction getter)
  {
    return std::make_shared<Property_get_class>(name, getter);
  }

  Any Get(void* object) const override
  {
    return PropertyDetail::MakeAny((static_cast<const C*>(object)->*m_Getter)());
  }
  void Set(void*, const void*) const override { ReportReadOnly(TypeOf<C>()); }
  void PushLua(lua_State* state, void* object) const override
  {
    ScriptValue::Push(state, (static_cast<const C*>(object)->*m_Getter)());
  }
  bool HasSetter() const override { return false; }

  GetterFunction GetGetterFunction() const { return m_Getter; }

  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed())
      ScriptHooks::BindProperty(scriptClass, GetName(), m_Getter);
  }

private:
  GetterFunction m_Getter;
};

// The fallback of a class whose objects take names that scripts add at run
// time: the get function pushes the value of a name (and returns how many
// values it pushed), the set function stores the value on the stack under a
// name.  No value of its own.
template <class Target>
struct NewPropertyFunctions
{
  using GetFunction = int (Target::*)(lua_State*, const char*);
  using SetFunction = void (Target::*)(const char*, lua_State*);
};

// What the two fallback families share: no value of their own, and the
// binding of the record's GetValue and SetValue (no setter without a set
// function) as the class's handlers of names it does not bind.
class NewPropertyRecord : public Property
{
public:
  using Property::Property;

  Any Get(void*) const override { return Any(); }
  void Set(void*, const void*) const override {}
  void PushLua(lua_State* state, void*) const override { ScriptValue::PushNil(state); }
  bool HasSetter() const override { return true; }

protected:
  template <class Record>
  static void BindHandlers(ScriptClass& scriptClass, const Record* record, bool canSet)
  {
    ScriptHooks::NewPropertySetter setter;
    if (canSet)
      setter = [record](void* object, const char* key, lua_State* state) {
        record->SetValue(object, key, state);
      };
    ScriptHooks::BindNewPropertyHandler(
      scriptClass,
      [record](void* object, const char* key, lua_State* state) {
        return record->GetValue(object, key, state);
      },
      std::move(setter));
  }
};

template <class C>
class Property_class_new : public NewPropertyRecord
{
public:
  using GetFunction = typename NewPropertyFunctions<C>::GetFunction;
  using SetFunction = typename NewPropertyFunctions<C>::SetFunction;

  Property_class_new(const std::string& name, GetFunction get, SetFunction set)
    : NewPropertyRecord(&TypeOf<C>(), name), m_Get(get), m_Set(set)
  {
  }
  static std::shared_ptr<Property_class_new> Create(const std::string& name, GetFunction get,
                                                    SetFunction set)
  {
    return std::make_shared<Property_class_new>(name, get, set);
  }

  // The callables the script binding installs as the class's fallback.
  int GetValue(void* object, const char* key, lua_State* state) const
  {
    return (static_cast<C*>(object)->*m_Get)(state, key);
  }
  void SetValue(void* object, const char* key, lua_State* state) const
  {
    (static_cast<C*>(object)->*m_Set)(key, state);
  }

  // The class's handlers of names it does not bind.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed())
      BindHandlers(scriptClass, this, m_Set != nullptr);
  }

private:
  GetFunction m_Get;
  SetFunction m_Set;
};

// The same through the script object of type Script held inside C at a byte
// offset (script components, script systems, game states).
template <class C, class Script>
class Property_class_newscript : public NewPropertyRecord
{
public:
  using GetFunction = typename NewPropertyFunctions<Script>::GetFunction;
  using SetFunction = typename NewPropertyFunctions<Script>::SetFunction;

  Property_class_newscript(const std::string& name, GetFunction get, SetFunction set,
                           std::uint32_t offset)
    : NewPropertyRecord(&TypeOf<C>(), name), m_Get(get), m_Set(set), m_Offset(offset)
  {
  }
  static std::shared_ptr<Property_class_newscript> Create(const std::string& name, GetFunction get,
                                                          SetFunction set, std::uint32_t offset)
  {
    return std::make_shared<Property_class_newscript>(name, get, set, offset);
  }

  int GetValue(void* object, const char* key, lua_State* state) const
  {
    return (ScriptOf(object)->*m_Get)(state, key);
  }
  void SetValue(void* object, const char* key, lua_State* state) const
  {
    (ScriptOf(object)->*m_Set)(key, state);
  }
  std::uint32_t GetOffset() const { return m_Offset; }

  // The class's handlers of names it does not bind, answered by the script
  // object inside it; a record without the offset of that object binds nothing.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed() && m_Offset != 0)
      BindHandlers(scriptClass, this, m_Set != nullptr);
  }

private:
  Script* ScriptOf(void* object) const
  {
    return reinterpret_cast<Script*>(static_cast<unsigned char*>(object) + m_Offset);
  }

  GetFunction m_Get;
  SetFunction m_Set;
  std::uint32_t m_Offset;
};

// A property whose getter and setter are function objects over the script
// state: the getter pushes the value of an object and returns how many
// values it pushed, the setter takes the new value from the stack.  Its
// value operations (Get, Set and the text format) differ between the users
// of the family and are given as function objects too; those not given do
// nothing.  No editor widget; two objects always count as different.
template <class C, class G, class S>
class Property_class_func : public Property
{
public:
  using GetterFunction = std::function<int(const C&, lua_State*)>;
  using SetterFunction = std::function<int(C&, lua_State*)>;

  struct ValueOperations
  {
    std::function<Any(C&)> get;
    std::function<void(C&, const void*)> set;
    std::function<void(C&, Util::Serializer&)> serialize;
    std::function<void(C&, Util::Serializer&)> deserialize;
  };

  Property_class_func(const std::string& name, GetterFunction getter, SetterFunction setter,
                      ValueOperations operations = {})
    : Property(&TypeOf<G>(), name), m_Getter(std::move(getter)), m_Setter(std::move(setter)),
      m_Operations(std::move(operations))
  {
  }
  static std::shared_ptr<Property_class_func> Create(const std::string& name, GetterFunction getter,
                                                     SetterFunction setter,
                                                     ValueOperations operations = {})
  {
    return std::make_shared<Property_class_func>(name, std::move(getter), std::move(setter),
                                                 std::move(operations));
  }

  Any Get(void* object) const override
  {
    return m_Operations.get ? m_Operations.get(Object(object)) : Any();
  }
  void Set(void* object, const void* value) const override
  {
    if (m_Operations.set)
      m_Operations.set(Object(object), value);
  }
  void PushLua(lua_State* state, void* object) const override
  {
    if (m_Getter)
      m_Getter(Object(object), state);
  }
  bool HasSetter() const override { return true; }
  void Serialize(void* object, Util::Serializer& serializer) const override
  {
    if (IsSerialized() && m_Operations.serialize)
      m_Operations.serialize(Object(object), serializer);
  }
  void Deserialize(void* object, Util::Serializer& serializer) const override
  {
    if (m_Operations.deserialize)
      m_Operations.deserialize(Object(object), serializer);
  }

  // The script-side closures call these with the calling state.
  int CallGetter(void* object, lua_State* state) const
  {
    return m_Getter ? m_Getter(Object(object), state) : 0;
  }
  int CallSetter(void* object, lua_State* state) const
  {
    return m_Setter ? m_Setter(Object(object), state) : 0;
  }
  const GetterFunction& GetGetterFunction() const { return m_Getter; }
  const SetterFunction& GetSetterFunction() const { return m_Setter; }

  // Closures over copies of the getter and the setter, which move the value
  // through the calling state themselves.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed() && m_Getter)
      ScriptHooks::BindRawProperty<C>(scriptClass, GetName(), m_Getter, m_Setter);
  }

private:
  static C& Object(void* object) { return *static_cast<C*>(object); }

  GetterFunction m_Getter;
  SetterFunction m_Setter;
  ValueOperations m_Operations;
};

// A read-only property whose getter is a function object returning an
// object pointer (a script system of a space).
template <class C, class T>
class Property_get_class_func : public Property
{
public:
  using GetterFunction = std::function<T(const C&)>;

  Property_get_class_func(const std::string& name, GetterFunction getter)
    : Property(&TypeOf<T>(), name), m_Getter(std::move(getter))
  {
  }
  static std::shared_ptr<Property_get_class_func> Create(const std::string& name,
                                                         GetterFunction getter)
  {
    return std::make_shared<Property_get_class_func>(name, std::move(getter));
  }

  Any Get(void* object) const override { return PropertyDetail::MakeAny(Call(object)); }
  void Set(void*, const void*) const override { ReportReadOnly(TypeOf<C>()); }
  void PushLua(lua_State* state, void* object) const override
  {
    ScriptValue::Push(state, Call(object));
  }
  bool HasSetter() const override { return false; }

  T Call(void* object) const { return m_Getter(*static_cast<const C*>(object)); }
  const GetterFunction& GetGetterFunction() const { return m_Getter; }

  // A getter over a copy of the function object; no setter.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed() && m_Getter)
      ScriptHooks::BindFunctionProperty<C, T>(scriptClass, GetName(), m_Getter);
  }

private:
  GetterFunction m_Getter;
};
}
