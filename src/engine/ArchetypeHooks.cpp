/*
 * Gives callers the latest hooks, or one shared do-nothing object, so they need no null check.
 */
#include "engine/ArchetypeHooks.h"

namespace Engine
{
ArchetypeHooks& ArchetypeHooks::Installed()
{
  static ArchetypeHooks none;
  ArchetypeHooks* latest = Installation::Latest();
  return latest ? *latest : none;
}
}
