#include "reflection/Any.h"

#include <utility>

Any::Any(const char* text)
{
  HoldCopy(std::string(text ? text : ""));
}

Any::Any(const Any& other) : m_Type(other.m_Type)
{
  if (other.m_Holding == Holding::Pointer)
  {
    m_Holding = Holding::Pointer;
    m_Value = new void*(other.GetAddress());
    return;
  }
  if (m_Type && other.m_Value)
  {
    Meta::ClassInfo* info = m_Type->GetClassInfo();
    m_Value = info ? info->NewCopy(other.m_Value) : nullptr;
  }
}

Any::Any(Any&& other) noexcept
  : m_Value(other.m_Value), m_Type(other.m_Type), m_Holding(other.m_Holding)
{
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
    Any copy(other);
    Swap(copy);
  }
  return *this;
}

Any& Any::operator=(Any&& other) noexcept
{
  if (this != &other)
  {
    Release();
    Swap(other);
  }
  return *this;
}

Any& Any::operator=(const char* text)
{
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
}

void Any::Release() noexcept
{
  switch (m_Holding)
  {
  case Holding::Owned:
    if (m_Value && m_Type && m_Type->GetClassInfo())
      m_Type->GetClassInfo()->Delete(m_Value);
    break;
  case Holding::Borrowed:
    break;
  case Holding::Pointer:
    // Only the cell is ours; the object it points to is not.
    delete static_cast<void**>(m_Value);
    break;
  }
  m_Value = nullptr;
  m_Type = nullptr;
  m_Holding = Holding::Owned;
}

std::vector<std::unique_ptr<Any>> Any::CopyList(const std::vector<Any*>& values)
{
  std::vector<std::unique_ptr<Any>> copies;
  copies.reserve(values.size());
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
  std::vector<Any*> pointers;
  pointers.reserve(values.size());
  for (const std::unique_ptr<Any>& value : values)
    pointers.push_back(value.get());
  return pointers;
}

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
