#include "script/ScriptFileWatch.h"

#include "script/LuaScriptFile.h"

namespace ScriptFileWatch
{
void Watch(LuaScriptFile* file)
{
  file->Load();
}

void Unwatch(LuaScriptFile*)
{
}
}
