#pragma once
#include "core/GameLog.h"
#include "reflection/Any.h"
#include "reflection/Member.h"
#include "reflection/ScriptValue.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "reflection/ValueEdit.h"
#include "reflection/ValueText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace Meta
{
// The byte offset of a data member inside objects of C.
template <class C, class T>
std::uint32_t OffsetOf(T C::*field)
{
  // Measured on uninitialised storage: nothing is read or constructed.
  alignas(C) static unsigned char storage[sizeof(C)];
  const C* object = reinterpret_cast<const C*>(storage);
  const auto* member = reinterpret_cast<const unsigned char*>(&(object->*field));
  return static_cast<std::uint32_t>(member - storage);
}

// The record of one data member of type T in class C.  The value lies at a
// byte offset inside the object; it is read and written by the record's
// getter and setter, which reach it by that offset unless a member function
// replaced them.  The text form, the comparison and the editor widget are
// those of T's kind (see ValueText.h and ValueEdit.h).
//
// The script binding adds exposed members to their class by name and offset.
template <class C, class T>
class MemberD_class : public Member
{
public:
  using Value = T;
  // Pointers (references to other objects) have no text form or widget.
  static constexpr bool kHasText = !std::is_pointer_v<T>;

  // Reads the value at the offset.
  class GetterDefault : public Member::Getter
  {
  public:
    explicit GetterDefault(std::uint32_t offset) : Member::Getter(true), m_Offset(offset) {}
    Any Get(void* object) const override { return MakeAny(At(object, m_Offset)); }
    void PushLua(lua_State* state, void* object) const override
    {
      ScriptValue::Push(state, At(object, m_Offset));
    }
    std::uint32_t GetOffset() const { return m_Offset; }

  private:
    std::uint32_t m_Offset;
  };

  // Reads the value through a function of the object.
  class Getter : public Member::Getter
  {
  public:
    using Function = std::function<T(const C&)>;
    explicit Getter(Function function) : Member::Getter(false), m_Function(std::move(function)) {}
    Any Get(void* object) const override { return MakeAny(Call(object)); }
    void PushLua(lua_State* state, void* object) const override
    {
      ScriptValue::Push(state, Call(object));
    }
    T Call(void* object) const { return m_Function(*static_cast<const C*>(object)); }

  private:
    Function m_Function;
  };

  // Assigns the value at the offset.
  class SetterDefault : public Member::Setter
  {
  public:
    explicit SetterDefault(std::uint32_t offset) : Member::Setter(true), m_Offset(offset) {}
    void Set(void* object, const void* value) const override
    {
      At(object, m_Offset) = *static_cast<const T*>(value);
    }

  private:
    std::uint32_t m_Offset;
  };

  // Hands the value to a function of the object.
  class Setter : public Member::Setter
  {
  public:
    using Function = std::function<void(C&, const T&)>;
    explicit Setter(Function function) : Member::Setter(false), m_Function(std::move(function)) {}
    void Set(void* object, const void* value) const override
    {
      m_Function(*static_cast<C*>(object), *static_cast<const T*>(value));
    }

  private:
    Function m_Function;
  };

  MemberD_class(const std::string& name, std::uint32_t offset)
    : Member(&TypeOf<T>(), name), m_Offset(offset)
  {
    m_Getter = std::make_shared<GetterDefault>(offset);
    m_Setter = std::make_shared<SetterDefault>(offset);
    // A member may be registered before its type's own registration ran: the
    // type's record is filled on first use and filled again by that registration.
    if constexpr (std::is_default_constructible_v<RecordType<T>> &&
                  std::is_copy_constructible_v<RecordType<T>>)
      FillOnFirstUse<T>();
  }

  static std::shared_ptr<MemberD_class> Create(const std::string& name, std::uint32_t offset)
  {
    return std::make_shared<MemberD_class>(name, offset);
  }
  static std::shared_ptr<MemberD_class> Create(const std::string& name, T C::*field)
  {
    return Create(name, OffsetOf(field));
  }

  // One entry line when the member is marked for files.
  void Serialize(void* object, Util::Serializer& serializer) const override
  {
    if constexpr (kHasText)
    {
      if (!IsSerialized())
        return;
      CheckGetter();
      if (IsByOffset())
      {
        serializer.WriteVariable(GetName(), At(object, m_Offset));
        return;
      }
      const Any value = Get(object);
      if (const T* held = value.template GetPointer<T>())
        serializer.WriteVariable(GetName(), *held);
    }
  }

  // Reads one value into a temporary and stores it through the setter,
  // whether or not the member is marked for files.  The temporary starts as
  // the type's default, or as the present value for the kinds whose reader
  // may leave it as it was (see ReadsOverPresentValue).
  void Deserialize(void* object, Util::Serializer& serializer) const override
  {
    if constexpr (kHasText)
    {
      if (m_Guarded && !IsSerialized())
        EH_WARNING("This member isn't marked to be serialized but it is being deserialized: " +
                   GetName());
      T value{};
      if constexpr (Util::ReadsOverPresentValue<T>())
      {
        const Any present = Get(object);
        if (const T* held = present.template GetPointer<T>())
          value = *held;
      }
      Util::ValueText<T>::Read(serializer, value);
      Set(object, &value);
    }
  }

  // Draws the widget of T's kind on a copy and stores the copy back (a
  // string only when it was changed).
  bool Edit(void* object) const override
  {
    if constexpr (!kHasText)
      return false;
    else
    {
      Any copy = Get(object);
      T* value = copy.template GetPointer<T>();
      if (!value)
        return false;
      const bool changed = ValueEdit<T>::Edit(GetName().c_str(), *value);
      if (changed || !std::is_same_v<T, std::string>)
        Set(object, value);
      return changed;
    }
  }

  bool Compare(void* object, void* other) const override
  {
    CheckGetter();
    if constexpr (!kHasText)
      return At(object, m_Offset) == At(other, m_Offset);
    else if (IsByOffset())
      return Util::ValueText<T>::Equal(At(object, m_Offset), At(other, m_Offset));
    const Any a = Get(object);
    const Any b = Get(other);
    const T* left = a.template GetPointer<T>();
    const T* right = b.template GetPointer<T>();
    return left && right && Util::ValueText<T>::Equal(*left, *right);
  }

  void SetFromOther(void* destination, void* source) const override
  {
    if (destination == source)
      return;
    CheckGetter();
    if (IsByOffset() && m_Setter && m_Setter->IsByOffset())
    {
      At(destination, m_Offset) = At(source, m_Offset);
      return;
    }
    const Any value = Get(source);
    if (const T* held = value.template GetPointer<T>())
      Set(destination, held);
  }

  // Scripts read and write the member at its offset, whatever getter and
  // setter the record has: a getter, a property reference and (unless the
  // member is read-only) a setter.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (IsExposed())
      ScriptHooks::BindData<C, T>(scriptClass, GetName(), m_Offset, !IsReadOnly());
  }

  using Member::SetGetter;
  using Member::SetSetter;
  // Replaces the getter by a member function of C (returning T or a
  // reference to it).
  template <class R>
  void SetGetter(R (C::*function)() const)
  {
    SetGetter(
      std::make_shared<Getter>([function](const C& object) { return (object.*function)(); }));
  }
  // Replaces the setter by a member function of C (taking T or a reference to it).
  template <class A>
  void SetSetter(void (C::*function)(A))
  {
    SetSetter(std::make_shared<Setter>(
      [function](C& object, const T& value) { (object.*function)(value); }));
  }

  std::uint32_t GetOffset() const { return m_Offset; }
  // Scripts get no setter for a read-only member.
  bool IsReadOnly() const { return m_ReadOnly != 0; }
  void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly ? 1 : 0; }
  // Guarded members (those of the physics collision events) report a
  // function getter where the value is otherwise addressed by its offset, and
  // log reading a member that is not marked for files.  Either way the value
  // is then read through the getter.
  bool IsGuarded() const { return m_Guarded != 0; }
  void SetGuarded(bool guarded = true) { m_Guarded = guarded ? 1 : 0; }
  // True while the getter reaches the value by its offset.
  bool IsByOffset() const { return !m_Getter || m_Getter->IsByOffset(); }

  // The member inside an object.
  static T& At(void* object, std::uint32_t offset)
  {
    return *reinterpret_cast<T*>(static_cast<unsigned char*>(object) + offset);
  }

private:
  void CheckGetter() const
  {
    if (m_Guarded && !IsByOffset())
      EH_ERROR("Members having a getter has been depricated.  Go bug dulo and don't close this "
               "error dialog box if he is there");
  }

  static Any MakeAny(const T& value)
  {
    if constexpr (std::is_pointer_v<T>)
      return Any::FromPointer(value);
    else
      return Any(value);
  }

  std::uint8_t m_ReadOnly = 0;
  std::uint8_t m_Guarded = 0;
  std::uint32_t m_Offset;
};
}
