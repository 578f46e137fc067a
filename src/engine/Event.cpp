/*
 * Forwards script calls and script event lookups through two process-wide function pointers, both
 * null until their setters run; until then a call is dropped and a lookup gives null.
 */
#include "engine/Event.h"

namespace
{
Event::ScriptCaller g_ScriptCaller = nullptr;
}

void Event::CallScriptFunction(LuaScript* script, const std::string& functionName)
{
  if (g_ScriptCaller && script)
    g_ScriptCaller(*this, script, functionName);
}

void Event::SetScriptCaller(ScriptCaller caller)
{
  g_ScriptCaller = caller;
}

Event::ScriptCaller Event::GetScriptCaller()
{
  return g_ScriptCaller;
}

namespace
{
Event::ScriptEventResolver g_ScriptEventResolver = nullptr;
}

void Event::SetScriptEventResolver(ScriptEventResolver resolver)
{
  g_ScriptEventResolver = resolver;
}

Event* Event::ResolveScriptEvent(ScriptEvent* scriptEvent, std::string& ownName)
{
  // ownName stays as the caller passed it here.
  if (!scriptEvent || !g_ScriptEventResolver)
    return nullptr;
  return g_ScriptEventResolver(scriptEvent, ownName);
}
