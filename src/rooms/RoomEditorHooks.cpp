#include "rooms/RoomEditorHooks.h"

namespace
{
// The latest living installation; each one names the one made before it.
RoomEditorHooks::Installation* g_Latest = nullptr;
}

RoomEditorHooks& RoomEditorHooks::Installed()
{
  static RoomEditorHooks none;
  return g_Latest ? g_Latest->Hooks() : none;
}

RoomEditorHooks::Installation::Installation(RoomEditorHooks& hooks)
  : m_Hooks(hooks), m_Previous(g_Latest)
{
  g_Latest = this;
}

RoomEditorHooks::Installation::~Installation()
{
  if (g_Latest == this)
  {
    g_Latest = m_Previous;
    return;
  }
  // One that ends before a later one is taken out of the chain.
  for (Installation* later = g_Latest; later; later = later->m_Previous)
    if (later->m_Previous == this)
    {
      later->m_Previous = m_Previous;
      return;
    }
}
