/*
 * Serves script lookups through the silent FindEnum and throws when it finds nothing, so an
 * unknown name never reaches a script as a number.
 */
#include "reflection/EnumLua.h"

#include "luabridge/ScriptError.h"
#include "reflection/EnumMeta.h"
#include "reflection/Registrar.h"

#include <optional>

int EnumLua::GetValue(const std::string& scopedName)
{
  const std::size_t scope = scopedName.find("::");
  // "Pivot::TopLeft" gives the enumeration "Pivot"; the full scoped name is still passed on,
  // because the value tables are keyed by it.
  const std::string enumName =
    scope == std::string::npos ? scopedName : scopedName.substr(0, scope);
  return GetValueType(enumName, scopedName);
}

int EnumLua::GetValueType(const std::string& enumName, const std::string& scopedName)
{
  if (const std::optional<int> value = Meta::EnumMeta::FindEnum(enumName, scopedName))
    return *value;
  throw luabridge::ScriptError(Meta::EnumMeta::NotFoundText(enumName, scopedName));
}

template <>
void Meta::Register<EnumLua>(Meta::Data& record)
{
  Meta::Registrar<EnumLua> r(record, "Enum");
  r.ValueHandler();
  r.AddStaticMethod("GetValue", &EnumLua::GetValue).SetExpose();
  r.AddStaticMethod("GetValueType", &EnumLua::GetValueType).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
