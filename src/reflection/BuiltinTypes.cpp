#include "reflection/ClassInfo.h"
#include "reflection/LuaProperty.h"
#include "reflection/ScriptHooks.h"
#include "reflection/TypeOf.h"
#include "reflection/TypeRegistry.h"

#include <string>

namespace Meta
{
namespace
{
// Fills a built-in record: its name, size, class information, the built-in
// flag and the next type id; registers the name and the script value handler.
template <class T>
void InitBuiltin(const std::string& name)
{
  Data& record = TypeOf<T>();
  record.Init(name, static_cast<std::uint32_t>(sizeof(T)), DerivedClassInfo<T>::Instance(), true,
              false);
  ScriptHooks::RegisterValueHandler<T>(name);
}
}

void RegisterBuiltinTypes()
{
  InitBuiltin<int>("int");
  InitBuiltin<unsigned int>("unsigned");
  InitBuiltin<float>("float");
  InitBuiltin<bool>("bool");
  InitBuiltin<double>("double");
  InitBuiltin<char>("char");
  InitBuiltin<short>("short");
  InitBuiltin<unsigned char>("u_char");
  InitBuiltin<unsigned short>("u_short");
  InitBuiltin<std::string>("string");
}

void FillVoidRecord()
{
  static bool filled = false;
  if (filled)
    return;
  filled = true;
  TypeOf<void>().Init("void", 0, nullptr, true, false);
}
}
