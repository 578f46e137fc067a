#pragma once
#include "reflection/ClassInfo.h"
#include "reflection/TypeOf.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

// A typed value: one value of any reflected type together with its type record.
// Copies are deep and are made, like destruction, through the class information
// of the type record (built-in numbers, whose copy is a plain copy, are copied
// in place); the carrier knows nothing of the type itself.
//
// An Any holds its value in one of four ways:
// - owned: a heap instance made by the type's class information (the usual case);
// - in place: a built-in number (int, float, double, bool, char and the like)
//   whose record has the usual class information is kept inside the Any
//   itself: the same plain copy that class information would make, without a
//   heap allocation.  The value's address is inside the Any: it stays while
//   the Any stays and moves with it (objects, which scripts may refer to, are
//   always owned on the heap);
// - borrowed: a value someone else owns (AnyRef); never deleted;
// - as a pointer: a cell inside the Any holding a pointer to an object the Any
//   does not own (pointer arguments and pointer results of reflected
//   functions).  The type is the record of the class pointed to; the object
//   pointed to is never freed.
class Any
{
  template <class T>
  using EnableValue = std::enable_if_t<!std::is_base_of_v<Any, std::decay_t<T>> &&
                                       !std::is_pointer_v<std::decay_t<T>> && !std::is_array_v<T> &&
                                       !std::is_same_v<std::decay_t<T>, std::nullptr_t>>;

public:
  // Empty: no type, no value.
  Any() noexcept = default;
  // A heap copy of `value`, typed with T's record.
  template <class T, class = EnableValue<T>>
  explicit Any(const T& value);
  // A string copied from the characters up to the terminating zero.
  Any(const char* text);
  // Pointers are held with FromPointer, which never owns what they point to.
  template <class T>
  explicit Any(T* pointer) = delete;
  // A deep copy: the other's type and a copy of its value made by that type's
  // class information (no value when the type cannot be copied).  A copy of a
  // pointer-holding Any holds the same pointer.
  Any(const Any& other);
  Any(Any&& other) noexcept;
  virtual ~Any();

  Any& operator=(const Any& other);
  Any& operator=(Any&& other) noexcept;
  // Holds `value`: a held value of T's type is assigned in place (its address
  // stays); anything else is destroyed through its own type and replaced by a
  // new copy.
  template <class T, class = EnableValue<T>>
  Any& operator=(const T& value)
  {
    Assign(value);
    return *this;
  }
  Any& operator=(const char* text);
  // The same as operator=, returning the held value (null when T's record
  // cannot copy values).
  template <class T>
  T* Assign(const T& value);

  // Holds `pointer` itself, typed with the record of the class pointed to.
  template <class T>
  static Any FromPointer(T* pointer);
  // Takes ownership of a heap value made by `type`'s class information.
  static Any Adopt(Meta::Data* type, void* value);

  Meta::Data* GetType() const { return m_Type; }
  // The stored value pointer (for a pointer-holding Any, the cell).
  void* GetValue() const { return m_Value; }
  // The address of the object the value stands for: the pointer held by a
  // pointer-holding Any, the value otherwise.
  void* GetAddress() const
  {
    if (m_Holding == Holding::Pointer)
      return m_Value ? *static_cast<void**>(m_Value) : nullptr;
    return m_Value;
  }
  bool IsEmpty() const { return !m_Type && !m_Value; }
  bool HoldsPointer() const { return m_Holding == Holding::Pointer; }
  bool OwnsValue() const
  {
    return (m_Holding == Holding::Owned || m_Holding == Holding::InPlace) && m_Value;
  }

  // Reads the value as the type the caller expects; nothing checks the type.
  template <class T>
  T& Get() const
  {
    return *static_cast<T*>(GetAddress());
  }
  template <class T>
  T* GetPointer() const
  {
    return static_cast<T*>(GetAddress());
  }

  // New heap copies of each value, in order; the caller owns them.
  static std::vector<std::unique_ptr<Any>> CopyList(const std::vector<Any*>& values);
  static std::vector<std::unique_ptr<Any>> CopyList(const std::vector<Any>& values);
  // `count` null pointers, to be filled by the caller.
  static std::vector<Any*> MakeList(std::size_t count);
  // The plain pointers of an owned list, as reflected calls take them.
  static std::vector<Any*> Pointers(const std::vector<std::unique_ptr<Any>>& values);

  void Swap(Any& other) noexcept;

protected:
  enum class Holding : std::uint8_t
  {
    Owned,
    Borrowed,
    Pointer, // the cell is m_Local
    InPlace, // the value is in m_Local
  };

  // The built-in numbers an Any keeps in place.
  template <class T>
  static constexpr bool kHeldInPlace = std::is_arithmetic_v<T> && sizeof(T) <= 8 && alignof(T) <= 8;

  Any(Meta::Data* type, void* value, Holding holding) noexcept
    : m_Value(value), m_Type(type), m_Holding(holding)
  {
  }
  // Frees what this Any owns and leaves it empty.
  void Release() noexcept;

  template <class T>
  void HoldCopy(const T& value);
  void HoldPointer(void* pointer) noexcept;
  bool HoldsLocal() const { return m_Holding == Holding::Pointer || m_Holding == Holding::InPlace; }

  void* m_Value = nullptr;
  Meta::Data* m_Type = nullptr;
  Holding m_Holding = Holding::Owned;
  // The value held in place, or the cell of a pointer-holding Any.
  alignas(8) unsigned char m_Local[8]{};
};

// An Any that refers to a value it does not own (the object of a reflected
// method call).  Copies refer to the same value.
class AnyRef : public Any
{
public:
  AnyRef() noexcept = default;
  template <class T, class = std::enable_if_t<!std::is_base_of_v<Any, std::remove_cv_t<T>>>>
  explicit AnyRef(T& object)
    : Any(&Meta::TypeOf<T>(), const_cast<void*>(static_cast<const void*>(&object)),
          Holding::Borrowed)
  {
  }
  AnyRef(Meta::Data* type, void* object) noexcept : Any(type, object, Holding::Borrowed) {}
  AnyRef(const AnyRef& other) noexcept;
  AnyRef& operator=(const AnyRef& other) noexcept;
  ~AnyRef() override;

  // Refers to the object that `value` holds or points to.
  static AnyRef To(const Any& value) { return AnyRef(value.GetType(), value.GetAddress()); }
};

template <class T>
void Any::HoldCopy(const T& value)
{
  Meta::Data& type = Meta::TypeOf<T>();
  if constexpr (std::is_copy_constructible_v<T> && std::is_default_constructible_v<T>)
  {
    // A record used before its registration ran is filled on first use.
    if (!type.GetClassInfo())
      type.template Init<T>();
  }
  m_Type = &type;
  Meta::ClassInfo* info = type.GetClassInfo();
  if constexpr (kHeldInPlace<T>)
  {
    // A copy by the type's usual class information is a plain copy of the
    // number: make it in place.
    if (info == Meta::DerivedClassInfo<T>::Instance())
    {
      m_Value = new (m_Local) T(value);
      m_Holding = Holding::InPlace;
      return;
    }
  }
  m_Holding = Holding::Owned;
  m_Value = info ? info->NewCopy(&value) : nullptr;
}

template <class T, class>
Any::Any(const T& value)
{
  HoldCopy(value);
}

template <class T>
T* Any::Assign(const T& value)
{
  static_assert(!std::is_pointer_v<T>, "hold pointers with Any::FromPointer");
  if (m_Type == &Meta::TypeOf<T>() && m_Holding != Holding::Pointer && m_Value)
  {
    T* held = static_cast<T*>(m_Value);
    *held = value;
    return held;
  }
  Release();
  HoldCopy(value);
  return static_cast<T*>(m_Value);
}

template <class T>
Any Any::FromPointer(T* pointer)
{
  Any held;
  held.m_Type = &Meta::TypeOf<T>();
  held.HoldPointer(const_cast<void*>(static_cast<const void*>(pointer)));
  return held;
}
