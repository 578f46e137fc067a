/*
 * Makes debug text objects in the HUD space and remembers the latest by its id in a file-wide
 * variable, which both static methods share. Looking the object up by id on each request avoids
 * holding a pointer that could outlive it.
 */
#include "ui/DebugInfo.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "reflection/Registrar.h"

namespace
{
// The id of the last debug text object; 0 names no object.
unsigned g_DebugTextId = 0;

constexpr unsigned kHudSpace = 1;
}

const Meta::Data* DebugInfo::GetType() const
{
  return &Meta::TypeOf<DebugInfo>();
}

// Earlier debug text objects are not destroyed; they only stop being the remembered one. When the
// archetype, the space or the new object is missing, the remembered id stays as it was.
void DebugInfo::CreateDebugText()
{
  const unsigned archetype = Engine::ArchetypeManager::Get().GetIdByName("DebugText");
  if (archetype == 0)
  {
    EH_ERROR("There is no archetype \"DebugText\": no debug text object was made");
    return;
  }
  Engine::Space* hud = Engine::SpaceManager::Get().GetSpace(kHudSpace);
  if (!hud)
    return;
  if (GameObject* object = hud->CreateObject(archetype))
    g_DebugTextId = object->GetId();
}

GameObject* DebugInfo::GetDebugText()
{
  if (g_DebugTextId == 0)
    return nullptr;
  Engine::Space* hud = Engine::SpaceManager::Get().GetSpace(kHudSpace);
  return hud ? hud->GetGameObject(g_DebugTextId) : nullptr;
}

template <>
void Meta::Register<DebugInfo>(Meta::Data& record)
{
  Meta::Registrar<DebugInfo> r(record, "DebugInfo",
                               Meta::DerivedClassInfoNoConstructors<DebugInfo>::Instance());
  r.ValueHandler();
  r.Description("The on-screen debug text object of scripts.");
  r.Comment("Makes an object of the archetype \"DebugText\" in the HUD space.");
  r.AddStaticMethod("CreateDebugText", &DebugInfo::CreateDebugText).SetExpose();
  r.Comment("The last debug text object made, or nil.");
  // Only a getter is given, so scripts change what this returns by calling CreateDebugText.
  r.AddProperty(Meta::Property_static_class<DebugInfo, GameObject*, GameObject*>::Create(
                  "DebugText", &DebugInfo::GetDebugText))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
