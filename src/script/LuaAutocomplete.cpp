// The autocompletion file of the script interface ("gen-autocomplete").
#include "script/LuaSystem.h"

#include "engine/TextFile.h"
#include "reflection/Data.h"
#include "reflection/Method.h"
#include "reflection/Property.h"

#include <ostream>

void LuaSystem::WriteAutocomplete(const std::string& path)
{
  Util::AtomicFileWriter writer(path);
  if (!writer.IsOpen())
    return;
  std::ostream& out = writer.Stream();
  out << "return {\n";
  for (const auto& [name, record] : Meta::Data::GetRegistry())
  {
    if (name.empty() || !record)
      continue;
    out << name << " = {\n"
        << "type = \"class\",\n"
        << "childs = {\n";
    for (const auto& entry : record->GetMethods())
    {
      const std::string& luaName = entry.second->GetLuaName();
      if (luaName.compare(0, 8, "operator") == 0)
        continue;
      out << luaName << " = {\n"
          << "type = \"method\"\n"
          << "},\n";
    }
    for (const auto& entry : record->GetProperties())
      out << entry.second->GetName() << " = {\n"
          << "type = \"value\"\n"
          << "},\n";
    out << "},\n},\n\n";
  }
  out << "owner = { type = \"value\", valuetype=\"GameObject\"},\n"
      << "}";
  writer.Commit();
}
