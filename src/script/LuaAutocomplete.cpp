// The autocompletion file of the script interface ("gen-autocomplete"): a Lua
// chunk returning one table per registered type with its own methods (under
// their script names; operators without one are left out), the groups of
// overloads that scripts can call, its properties and the data members that
// scripts can reach.
//
// The file is a valid Lua chunk whatever the names are: a name that is not a
// plain Lua identifier (such as "Math::Vector3D") is written as a quoted key.
// Types and their entries are written in name order, so that two runs over
// the same registrations write the same file.
#include "script/LuaSystem.h"

#include "core/FileChange.h"
#include "core/GameLog.h"
#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{
bool IsLuaKeyword(const std::string& name)
{
  static const std::set<std::string> keywords = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};
  return keywords.count(name) != 0;
}

bool IsLuaIdentifier(const std::string& name)
{
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
    return false;
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      return false;
  return !IsLuaKeyword(name);
}

// The key as written before " = {": the name itself, or ["name"] with the
// characters a Lua string needs escaped.
std::string Key(const std::string& name)
{
  if (IsLuaIdentifier(name))
    return name;
  std::string key = "[\"";
  for (const char c : name)
  {
    if (c == '"' || c == '\\')
      key += '\\';
    if (c == '\n')
    {
      key += "\\n";
      continue;
    }
    key += c;
  }
  return key + "\"]";
}

void WriteEntry(std::ostream& out, const std::string& name, const char* type)
{
  out << Key(name) << " = {\n"
      << "type = \"" << type << "\"\n"
      << "},\n";
}
}

void LuaSystem::WriteAutocomplete(const std::string& path)
{
  // Each type once, under the name it is registered with, in name order.
  std::map<std::string, const Meta::Data*> types;
  for (const auto& [name, record] : Meta::Data::GetRegistry())
    if (!name.empty() && record)
      types.emplace(name, record);

  std::ostringstream out;
  out << "return {\n";
  for (const auto& [name, record] : types)
  {
    out << Key(name) << " = {\n"
        << "type = \"class\",\n"
        << "childs = {\n";
    std::set<std::string> methods;
    for (const auto& entry : record->GetMethods())
    {
      const std::string& luaName = entry.second->GetLuaName();
      if (luaName.compare(0, 8, "operator") != 0)
        methods.insert(luaName);
    }
    // Overload groups are methods to a script too: one entry per group.
    for (const auto& group : record->GetOverloads())
      for (const auto& candidate : group.second)
        if (candidate && candidate->IsExposed() &&
            candidate->GetLuaName().compare(0, 8, "operator") != 0)
          methods.insert(candidate->GetLuaName());
    for (const std::string& method : methods)
      WriteEntry(out, method, "method");
    std::set<std::string> properties;
    for (const auto& entry : record->GetProperties())
      properties.insert(entry.second->GetName());
    // Data members that scripts read and write ("e.Move") are values as well.
    for (const auto& entry : record->GetMembers())
      if (entry.second && entry.second->IsExposed())
        properties.insert(entry.second->GetName());
    for (const std::string& property : properties)
      WriteEntry(out, property, "value");
    out << "},\n},\n\n";
  }
  out << "owner = { type = \"value\", valuetype=\"GameObject\"},\n"
      << "}";
  // Written as every data file is, whole or not at all; a file that cannot
  // be written is an ERROR naming it and the system's reason.
  Util::FileChange change("the autocompletion file " + path);
  change.Write(path, out.str(), Util::Backup::None);
  if (const Util::FileChange::Result result = change.Apply(); !result)
    EH_ERROR("The autocompletion file " + path + " could not be written: " +
             (result.error ? result.error.message() : result.reason) + ".");
}
