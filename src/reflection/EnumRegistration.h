#pragma once
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/EnumMeta.h"
#include "reflection/Property.h"
#include "reflection/Registrar.h"
#include "reflection/ScriptHooks.h"
#include "reflection/TypeOf.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Meta
{
// One value of an enumeration as registered: its scoped name and its value.
struct EnumValue
{
  const char* scopedName;
  int value;
};

// The registration routine of an enumeration E with script name `name`,
// called with the record of its companion structure (an empty struct named
// EnumRegister followed by the enumeration's name):
//
//   struct EnumRegisterPivot {};
//   template <>
//   void Meta::Register<EnumRegisterPivot>(Meta::Data& record)
//   {
//     Meta::RegisterEnumeration<Pivot, EnumRegisterPivot>(record, "Pivot",
//       {{"Pivot::TopLeft", 0}, {"Pivot::TopRight", 1}, ...});
//   }
//
// Afterwards the name N finds the companion's record (one static read-only
// value per enumeration value, named after the value without its scope) and N
// followed by "Enum" finds the enumeration's own record, which ends with both
// flags set and the later of its two type ids.
template <class E, class Companion>
void RegisterEnumeration(Data& companion, const std::string& name,
                         std::initializer_list<EnumValue> values)
{
  Data& enumeration = TypeOf<E>();
  const auto enumSize = static_cast<std::uint32_t>(sizeof(E));

  // The enumeration's record under the name of its script value class.
  enumeration.Init(name + "Enum", enumSize, nullptr, true, false);
  // The companion's record under the enumeration's name.
  companion.Init(name, static_cast<std::uint32_t>(sizeof(Companion)),
                 DerivedClassInfo<Companion>::Instance(), false, true);

  EnumMeta::AddEnum(name);
  for (const EnumValue& value : values)
  {
    EnumMeta::AddValue(name, value.scopedName, value.value);
    const int number = value.value;
    companion
      .AddProperty(Property_static_class<Companion, E, E>::Create(
        EnumMeta::StripScope(value.scopedName), [number]() { return static_cast<E>(number); }))
      .SetExpose();
  }

  // Scripts get the class of the enumeration's values while the record still
  // carries the name with "Enum".
  GetScriptBinding().BeginRegistration();
  ScriptHooks::SetClass<E>();
  GetScriptBinding().AddClass(enumeration, OrderKey::Default);

  // The enumeration's record again, now under its own name (which stays with
  // the companion in the registry).
  enumeration.Init(name, enumSize, DerivedClassInfo<E>::Instance(), true, true);

  // Scripts get the class named after the enumeration with its static values.
  GetScriptBinding().BeginRegistration();
  ScriptHooks::SetClass<Companion>();
  GetScriptBinding().AddClass(companion, OrderKey::Default);
}
}
