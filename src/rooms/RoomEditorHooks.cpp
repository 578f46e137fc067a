/*
 * Turns the latest installation, if one lives, into a reference.
 */
#include "rooms/RoomEditorHooks.h"

RoomEditorHooks& RoomEditorHooks::Installed()
{
  // Static because the returned reference must outlive the call.
  static RoomEditorHooks none;
  RoomEditorHooks* latest = Installation::Latest();
  return latest ? *latest : none;
}
