#include "editor/UnsavedEdits.h"

#include "core/Wording.h"
#include "editor/EditorSystem.h"
#include "editor/RandomWindow.h"
#include "engine/ArchetypeManager.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <algorithm>

namespace
{
RandomWindow* Presets()
{
  return EditorSystem::Exists() ? EditorSystem::Get().GetRandomWindow() : nullptr;
}

// "the room A" or "the rooms A, B".
std::string Group(const char* kind, const std::vector<std::string>& names)
{
  std::string group = std::string("the ") + kind + (names.size() == 1 ? " " : "s ");
  for (std::size_t i = 0; i < names.size(); ++i)
    group += (i ? ", " : "") + names[i];
  return group;
}

bool AllAmong(const std::vector<std::string>& names, const std::vector<std::string>& among)
{
  return std::all_of(names.begin(), names.end(), [&among](const std::string& name) {
    return std::find(among.begin(), among.end(), name) != among.end();
  });
}
}

UnsavedEdits UnsavedEdits::Find()
{
  UnsavedEdits unsaved;
  unsaved.archetypes = Engine::ArchetypeManager::Get().GetUnsavedArchetypes();
  if (const RandomWindow* presets = Presets())
    unsaved.presets = presets->HasUnsavedChanges();
  if (RoomManager::Exists())
    for (const Room* room : RoomManager::Get().GetUnsavedRooms())
      unsaved.rooms.push_back(room->GetName());
  return unsaved;
}

std::string UnsavedEdits::Naming() const
{
  std::vector<std::string> groups;
  if (!archetypes.empty())
    groups.push_back(Group("archetype", archetypes));
  if (presets)
    groups.push_back("the random presets");
  if (!rooms.empty())
    groups.push_back(Group("room", rooms));
  return Util::Listed(groups);
}

bool UnsavedEdits::IsOneThing() const
{
  return !presets && archetypes.size() + rooms.size() == 1;
}

void UnsavedEdits::SaveAll() const
{
  Engine::ArchetypeManager& manager = Engine::ArchetypeManager::Get();
  for (const std::string& name : archetypes)
    manager.SaveArchetype(name);
  if (RandomWindow* window = Presets(); window && presets)
    window->SavePresets();
  if (!RoomManager::Exists())
    return;
  RoomManager& rooms = RoomManager::Get();
  for (const std::string& name : this->rooms)
    if (const Room* room = rooms.GetRoom(name))
      rooms.SaveRoom(*room);
}

bool UnsavedEdits::Within(const UnsavedEdits& named) const
{
  return AllAmong(archetypes, named.archetypes) && (!presets || named.presets) &&
         AllAmong(rooms, named.rooms);
}
