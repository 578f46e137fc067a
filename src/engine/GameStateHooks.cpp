/*
 * Picks the hooks in force, falling back to one shared do-nothing object.
 */
#include "engine/GameStateHooks.h"

GameStateHooks& GameStateHooks::Installed()
{
  static GameStateHooks none;
  GameStateHooks* latest = Installation::Latest();
  return latest ? *latest : none;
}
