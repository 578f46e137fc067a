#pragma once
#include "core/Immortal.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"

#include <type_traits>

namespace Meta
{
// The type whose record stands for T: const, reference and pointer removed
// (Math::Vector3D const& and GameObject* give Math::Vector3D and GameObject,
// char const* gives char).
template <class T>
struct RecordTypeOf
{
  using Type = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<T>>>;
};
template <class T>
using RecordType = typename RecordTypeOf<T>::Type;

// The one type record of T (after RecordType).  It exists, empty, from its first
// use on and lives until the process ends; T may be incomplete.
template <class T>
Data& TypeOf()
{
  using U = RecordType<T>;
  if constexpr (!std::is_same_v<U, T>)
    return TypeOf<U>();
  else
  {
    static Immortal<Data> record;
    return record.Get();
  }
}

template <class T>
void Data::Init()
{
  Init(std::string(), static_cast<std::uint32_t>(sizeof(T)), DerivedClassInfo<T>::Instance(), true,
       false);
}

// Fills T's record on first use when no registration has filled it yet (the
// data-member rule): the later registration of T fills it again.
template <class T>
Data& FillOnFirstUse()
{
  Data& record = TypeOf<T>();
  if (!record.GetClassInfo())
    record.template Init<RecordType<T>>();
  return record;
}
}
