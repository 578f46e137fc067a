#pragma once
#include <string>

// The script class "Enum": looks enumeration values up by scoped name.
class EnumLua
{
public:
  // The value of a scoped name; the enumeration is the text before its first
  // "::" (the whole name when there is none).
  static int GetValue(const std::string& scopedName);
  // The value of a scoped name in the named enumeration, both taken as given.
  static int GetValueType(const std::string& enumName, const std::string& scopedName);
};
