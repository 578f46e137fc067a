/*
 * Stores a value with its type record and copies, moves and frees it according to m_Holding.
 * m_Value points at a heap instance, into the Any's own m_Local, or at an object owned elsewhere.
 * Heap copies and deletion go through the type's ClassInfo, while m_Local is copied byte by byte.
 * Whenever those bytes move to another Any, m_Value must be set again to the new m_Local.
 */
#include "reflection/Any.h"

#include <cstring>
#include <utility>

Any::Any(const char* text)
{
  HoldCopy(std::string(text ? text : ""));
}

Any::Any(const Any& other) : m_Type(other.m_Type)
{
  // A pointer cell, or a number held in place: a plain copy.
  if (other.HoldsLocal())
  {
    m_Holding = other.m_Holding;
    std::memcpy(m_Local, other.m_Local, sizeof(m_Local));
    m_Value = m_Local;
    return;
  }
  // m_Holding keeps its default, Owned, so copying a borrowed value gives this Any a heap instance
  // of its own. If nothing can be copied, the type stays and the value is null.
  if (m_Type && other.m_Value)
  {
    Meta::ClassInfo* info = m_Type->GetClassInfo();
    m_Value = info ? info->NewCopy(other.m_Value) : nullptr;
  }
}

Any::Any(Any&& other) noexcept
  : m_Value(other.m_Value), m_Type(other.m_Type), m_Holding(other.m_Holding)
{
  if (HoldsLocal())
  {
    std::memcpy(m_Local, other.m_Local, sizeof(m_Local));
    // The pointer taken from the other Any still addresses the buffer inside that object.
    m_Value = m_Local;
  }
  // Emptying the source keeps its destructor from deleting the instance that now belongs here.
  other.m_Value = nullptr;
  other.m_Type = nullptr;
  other.m_Holding = Holding::Owned;
}

Any::~Any()
{
  Release();
}

Any& Any::operator=(const Any& other)
{
  if (this != &other)
  {
    // The copy is made before anything changes, so a throwing copy constructor leaves this value
    // intact; the old value dies with the local.
    Any copy(other);
    Swap(copy);
  }
  return *this;
}

Any& Any::operator=(Any&& other) noexcept
{
  if (this != &other)
  {
    // Release leaves this Any empty, so the swap hands that empty state to the other.
    Release();
    Swap(other);
  }
  return *this;
}

Any& Any::operator=(const char* text)
{
  // The temporary string is complete before the held one changes, so the text may point into the
  // held string.
  Assign(std::string(text ? text : ""));
  return *this;
}

Any Any::Adopt(Meta::Data* type, void* value)
{
  return Any(type, value, Holding::Owned);
}

void Any::Swap(Any& other) noexcept
{
  std::swap(m_Value, other.m_Value);
  std::swap(m_Type, other.m_Type);
  std::swap(m_Holding, other.m_Holding);
  unsigned char local[sizeof(m_Local)];
  std::memcpy(local, m_Local, sizeof(m_Local));
  std::memcpy(m_Local, other.m_Local, sizeof(m_Local));
  std::memcpy(other.m_Local, local, sizeof(m_Local));
  // What is held in place moved with the bytes.
  if (HoldsLocal())
    m_Value = m_Local;
  if (other.HoldsLocal())
    other.m_Value = other.m_Local;
}

void Any::HoldPointer(void* pointer) noexcept
{
  // The cell's address is never null, even for a null pointer: GetValue then returns the cell and
  // GetAddress returns null. The caller sets m_Type.
  std::memcpy(m_Local, &pointer, sizeof(pointer));
  m_Value = m_Local;
  m_Holding = Holding::Pointer;
}

void Any::Release() noexcept
{
  switch (m_Holding)
  {
  case Holding::Owned:
    if (m_Value && m_Type && m_Type->GetClassInfo())
      m_Type->GetClassInfo()->Delete(m_Value);
    break;
  case Holding::Borrowed: break;
  case Holding::Pointer:
    // The cell is part of this Any; the object it points to is not ours.
    break;
  case Holding::InPlace:
    // A built-in number: nothing to destroy or free.
    break;
  }
  // The empty Owned state makes a second Release do nothing, which the destructor relies on after
  // an assignment.
  m_Value = nullptr;
  m_Type = nullptr;
  m_Holding = Holding::Owned;
}

std::vector<std::unique_ptr<Any>> Any::CopyList(const std::vector<Any*>& values)
{
  std::vector<std::unique_ptr<Any>> copies;
  copies.reserve(values.size());
  // A null entry becomes an empty Any, so positions match the input.
  for (const Any* value : values)
    copies.push_back(value ? std::make_unique<Any>(*value) : std::make_unique<Any>());
  return copies;
}

std::vector<std::unique_ptr<Any>> Any::CopyList(const std::vector<Any>& values)
{
  std::vector<std::unique_ptr<Any>> copies;
  copies.reserve(values.size());
  for (const Any& value : values)
    copies.push_back(std::make_unique<Any>(value));
  return copies;
}

std::vector<Any*> Any::MakeList(std::size_t count)
{
  return std::vector<Any*>(count, nullptr);
}

std::vector<Any*> Any::Pointers(const std::vector<std::unique_ptr<Any>>& values)
{
  // These pointers stay valid only while the owning list keeps its elements.
  std::vector<Any*> pointers;
  pointers.reserve(values.size());
  for (const std::unique_ptr<Any>& value : values)
    pointers.push_back(value.get());
  return pointers;
}

// Takes GetAddress, not m_Value: a pointer cell lies inside the other Any and would be lost with
// it.
AnyRef::AnyRef(const AnyRef& other) noexcept
  : Any(other.m_Type, other.GetAddress(), Holding::Borrowed)
{
}

AnyRef& AnyRef::operator=(const AnyRef& other) noexcept
{
  if (this != &other)
  {
    Meta::Data* type = other.m_Type;
    void* object = other.GetAddress();
    Release();
    m_Type = type;
    m_Value = object;
    m_Holding = Holding::Borrowed;
  }
  return *this;
}

AnyRef::~AnyRef()
{
  // A referred value is never deleted; a value assigned into the reference
  // later (and so owned) is freed by the Any part.
  if (m_Holding == Holding::Borrowed)
    m_Value = nullptr;
}
