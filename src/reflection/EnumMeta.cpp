/*
 * Keeps one table of enumerations for the whole process, each with its own map from scoped name to
 * value. AddEnum has to run before AddValue for the same enumeration, since values of an unknown
 * one are dropped. FindEnum is the silent lookup; GetEnum wraps it and reports a miss with
 * NotFoundText, which asks GetValues whether the enumeration or just the name was unknown.
 */
#include "reflection/EnumMeta.h"

#include "core/GameLog.h"
#include "core/Immortal.h"

#include <unordered_map>

namespace Meta
{
namespace
{
using Registry = std::unordered_map<std::string, EnumMeta::ValueTable>;

Registry& Enumerations()
{
  // Built on the first call, so a registration that runs during static initialisation finds it
  // ready.
  static Immortal<Registry> registry;
  return registry.Get();
}
}

void EnumMeta::AddEnum(const std::string& enumName)
{
  Enumerations().emplace(enumName, ValueTable());
}

void EnumMeta::AddValue(const std::string& enumName, const std::string& scopedName, int value)
{
  const auto found = Enumerations().find(enumName);
  if (found != Enumerations().end())
    found->second.emplace(scopedName, value);
}

std::string EnumMeta::StripScope(const std::string& scopedName)
{
  const std::size_t scope = scopedName.find("::");
  // Skips both colons of the first scope only: "A::B::C" gives "B::C".
  return scope == std::string::npos ? scopedName : scopedName.substr(scope + 2);
}

int EnumMeta::GetEnum(const std::string& enumName, const std::string& scopedName)
{
  if (const std::optional<int> value = FindEnum(enumName, scopedName))
    return *value;
  // Two report sites, so that ignoring one fault keeps asking about the other.
  if (GetValues(enumName))
    EH_ERROR(NotFoundText(enumName, scopedName));
  else
    EH_ERROR(NotFoundText(enumName, scopedName));
  // Zero can also be a real value; a caller that must tell the two apart needs FindEnum.
  return 0;
}

std::optional<int> EnumMeta::FindEnum(const std::string& enumName, const std::string& scopedName)
{
  const auto enumeration = Enumerations().find(enumName);
  if (enumeration == Enumerations().end())
    return std::nullopt;
  const auto value = enumeration->second.find(scopedName);
  if (value == enumeration->second.end())
    return std::nullopt;
  return value->second;
}

std::string EnumMeta::NotFoundText(const std::string& enumName, const std::string& scopedName)
{
  return std::string(GetValues(enumName) ? "Enum can not be found!"
                                         : "Enum type can not be found!") +
         "\nEnum Type: " + enumName + "\nName: " + scopedName;
}

std::string EnumMeta::GetEnumName(const std::string& enumName, int value)
{
  const auto enumeration = Enumerations().find(enumName);
  if (enumeration == Enumerations().end())
  {
    EH_ERROR("Enum type can not be found!\nEnum Type: " + enumName);
    return std::string();
  }
  // A linear walk in name order: if "E::A" and "E::B" are both 1, the value 1 gives "E::A".
  for (const auto& entry : enumeration->second)
  {
    if (entry.second == value)
      return entry.first;
  }
  EH_ERROR("Enum can not be found!\nEnum Type: " + enumName + "\nValue: " + std::to_string(value));
  return std::string();
}

const EnumMeta::ValueTable* EnumMeta::GetValues(const std::string& enumName)
{
  const auto found = Enumerations().find(enumName);
  // The address survives later AddEnum calls, because an unordered_map does not move its elements
  // when it rehashes.
  return found != Enumerations().end() ? &found->second : nullptr;
}
}
