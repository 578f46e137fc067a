#pragma once
#include <string>

// The script class "Enum": looks enumeration values up by scoped name.  A
// name that the enumeration does not have (or an enumeration that does not
// exist) refuses the call with a luabridge::ScriptError naming both, which a
// calling script gets as a Lua error it can catch.
class EnumLua
{
public:
  // The value of a scoped name; the enumeration is the text before its first
  // "::" (the whole name when there is none).
  static int GetValue(const std::string& scopedName);
  // The value of a scoped name in the named enumeration, both taken as given.
  static int GetValueType(const std::string& enumName, const std::string& scopedName);
};
