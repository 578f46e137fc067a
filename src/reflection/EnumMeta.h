#pragma once
#include <map>
#include <optional>
#include <string>

namespace Meta
{
// The enumeration registry: for every registered enumeration, its values by
// scoped name ("Type::Value", ordered by name).  Files write enumeration
// members by scoped name, the editor lists the names, scripts look values up.
class EnumMeta
{
public:
  using ValueTable = std::map<std::string, int>;

  // Enters an enumeration with an empty value table; an existing one stays.
  static void AddEnum(const std::string& enumName);
  // Adds a value to an enumeration's table; nothing when the enumeration was
  // never added; a scoped name already present keeps its first value.
  static void AddValue(const std::string& enumName, const std::string& scopedName, int value);
  // The text after the first "::" ("EditorMode::Floor" -> "Floor"); a name
  // without "::" is returned whole.
  static std::string StripScope(const std::string& scopedName);
  // The value of a scoped name.  An unknown enumeration or name is reported
  // (an ERROR) and gives 0.
  static int GetEnum(const std::string& enumName, const std::string& scopedName);
  // The value of a scoped name, or nothing (and no report) when the
  // enumeration or the name is unknown.  Readers of data files and scripts
  // use it: their callers report the fault where it happened.
  static std::optional<int> FindEnum(const std::string& enumName, const std::string& scopedName);
  // The text of the fault FindEnum found, naming the enumeration and the
  // scoped name ("Enum can not be found!\nEnum Type: ...\nName: ..." or
  // "Enum type can not be found!..." for an unknown enumeration).
  static std::string NotFoundText(const std::string& enumName, const std::string& scopedName);
  // The scoped name of a value: the first in ascending name order.  An unknown
  // enumeration or value (a number a script stored) is reported (an ERROR)
  // and gives an empty name.
  static std::string GetEnumName(const std::string& enumName, int value);
  // The value table of an enumeration, or null.
  static const ValueTable* GetValues(const std::string& enumName);
};
}
