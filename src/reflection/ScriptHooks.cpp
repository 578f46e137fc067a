/*
 * Holds the one pointer to the current script binding and falls back to a static do-nothing object
 * while it is null.
 */
#include "reflection/ScriptHooks.h"

namespace Meta
{
namespace
{
ScriptBinding& Inactive()
{
  static ScriptBinding inactive;
  return inactive;
}

ScriptBinding*& Installed()
{
  static ScriptBinding* installed = nullptr;
  return installed;
}
}

ScriptBinding& GetScriptBinding()
{
  ScriptBinding* installed = Installed();
  return installed ? *installed : Inactive();
}

ScriptBinding* SetScriptBinding(ScriptBinding* binding)
{
  // Null if nothing was installed, so handing the result back later restores that state too.
  ScriptBinding* previous = Installed();
  Installed() = binding;
  return previous;
}
}
