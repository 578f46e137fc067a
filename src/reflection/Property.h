#pragma once
#include "reflection/Any.h"
#include "reflection/DataInfo.h"
#include "reflection/ScriptHooks.h"
#include "reflection/ScriptValue.h"
#include "reflection/TypeOf.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace Util
{
class Serializer;
}

namespace Meta
{
// The record of a value reached through functions: a getter and, where the
// value can be written, a setter.  The concrete property families implement
// the text form, the script binding, the editor widget and the comparison.
class Property : public DataInfo
{
public:
  Property(Data* type, const std::string& name, bool isStatic = false)
    : DataInfo(type, name, EntryKind::Property, isStatic)
  {
  }
  virtual ~Property() = default;

  // A copy of the value of `object` (ignored by static properties).
  virtual Any Get(void* object) const = 0;
  // Writes `value` (a pointer to a value of the property's type).
  virtual void Set(void* object, const void* value) const = 0;
  virtual void PushLua(lua_State* state, void* object) const {}
  virtual bool HasSetter() const = 0;
  virtual void Serialize(void* object, Util::Serializer& serializer) const {}
  virtual void Deserialize(void* object, Util::Serializer& serializer) const {}
  virtual void BindLua(ScriptClass& scriptClass) const {}
  virtual bool Edit(void* object) const { return false; }
  // True when equal; properties that cannot be compared always count as different.
  virtual bool Compare(void* object, void* other) const { return false; }
  virtual void SetFromOther(void* destination, void* source) const {}

protected:
  // Reports a write to a property without setter (FATAL, once per site).
  void ReportReadOnly(const Data& owner) const;
};

// A property without object: getter and optional setter are function objects.
// Static properties carry the static flag (the values of enumerations are
// such properties of their companion records).
template <class C, class G, class S>
class Property_static_class : public Property
{
public:
  using Value = std::decay_t<S>;
  using GetterFunction = std::function<G()>;
  using SetterFunction = std::function<void(S)>;

  Property_static_class(const std::string& name, GetterFunction getter, SetterFunction setter)
    : Property(&TypeOf<Value>(), name, true), m_Getter(std::move(getter)),
      m_Setter(std::move(setter))
  {
  }

  static std::unique_ptr<Property_static_class> Create(const std::string& name,
                                                       GetterFunction getter,
                                                       SetterFunction setter = nullptr)
  {
    return std::make_unique<Property_static_class>(name, std::move(getter), std::move(setter));
  }

  // A copy of the value; for an object pointer the pointer itself.
  Any Get(void*) const override
  {
    if (!m_Getter)
      return Any();
    if constexpr (std::is_pointer_v<Value>)
      return Any::FromPointer(m_Getter());
    else
      return Any(static_cast<Value>(m_Getter()));
  }
  void Set(void*, const void* value) const override
  {
    if (!m_Setter)
    {
      ReportReadOnly(TypeOf<C>());
      return;
    }
    if (value)
      m_Setter(*static_cast<const Value*>(value));
  }
  void PushLua(lua_State* state, void*) const override
  {
    if (m_Getter)
      ScriptValue::Push(state, m_Getter());
  }
  bool HasSetter() const override { return static_cast<bool>(m_Setter); }
  // A getter in the static metatable, and the setter or (without one) the
  // read-only error.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed() && m_Getter)
      ScriptHooks::BindStaticProperty<G, S>(scriptClass, GetName(), m_Getter, m_Setter);
  }

  const GetterFunction& GetGetterFunction() const { return m_Getter; }
  const SetterFunction& GetSetterFunction() const { return m_Setter; }

private:
  GetterFunction m_Getter;
  SetterFunction m_Setter;
};
}
