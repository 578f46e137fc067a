/*
 * Finds what the editor has not saved, words it for a person, and saves it or warns of its loss
 * when the game ends. Find takes a snapshot of names, from which the other methods work. While an
 * EndQuestion lives, AskBeforeEnd takes such a snapshot, asks, saves on request, and then takes a
 * second one to learn what is still unsaved.
 */
#include "editor/UnsavedEdits.h"

#include "core/CaughtReports.h"
#include "core/GameLog.h"
#include "core/ReportDialog.h"
#include "core/Wording.h"
#include "editor/EditorSystem.h"
#include "editor/RandomWindow.h"
#include "engine/ArchetypeManager.h"
#include "platform/MessageBox.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <algorithm>
#include <thread>

namespace
{
// Null without an editor, and the window itself may be null, so callers test the result.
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

// An empty list is among any other, so a kind with nothing unsaved does not hinder Within.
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

std::string UnsavedEdits::Naming(bool sentenceStart) const
{
  std::vector<std::string> groups;
  // Empty kinds are left out here, as Group would give "the archetypes " with no name after it.
  if (!archetypes.empty())
    groups.push_back(Group("archetype", archetypes));
  if (presets)
    groups.push_back("the random presets");
  if (!rooms.empty())
    groups.push_back(Group("room", rooms));
  std::string naming = Util::Listed(groups);
  // Each group begins with "the", so replacing the first letter is enough.
  if (sentenceStart && !naming.empty())
    naming[0] = 'T';
  return naming;
}

std::string UnsavedEdits::Sentence() const
{
  // The presets count as plural even alone: "The random presets have". One archetype and one room
  // make two, which also takes "have".
  const bool one = !presets && archetypes.size() + rooms.size() == 1;
  return Naming(true) + (one ? " has" : " have") + " changes that were not saved.";
}

void UnsavedEdits::WarnLost(const std::string& why) const
{
  EH_WARNING("The game ends without saving the changes of " + Naming() +
             (why.empty() ? "." : ": " + why));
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
  // The local reference hides the member of the same name, hence this->. A room no longer found by
  // its name is skipped.
  for (const std::string& name : this->rooms)
    if (const Room* room = rooms.GetRoom(name))
      rooms.SaveRoom(*room);
}

namespace
{
// The thread the editor runs on, which alone may save (set while an end
// question is installed).
std::thread::id g_EditorThread;

void AskBeforeEnd()
{
  if (!EditorSystem::Exists())
    return;
  const UnsavedEdits unsaved = UnsavedEdits::Find();
  if (unsaved.IsEmpty())
    return;
  if (std::this_thread::get_id() != g_EditorThread)
  {
    unsaved.WarnLost();
    return;
  }
  const Platform::MessageBox::SaveAnswer answer = Platform::MessageBox::AskSave(
    "Unsaved changes", unsaved.Sentence() + "\nThe game ends. Save them first?");
  // Any answer but Save ends the game without saving, and the loss is logged.
  if (answer != Platform::MessageBox::SaveAnswer::Save)
  {
    unsaved.WarnLost();
    return;
  }
  // A save that cannot write asks nothing more here: why goes with the
  // warning of what stays unsaved.
  CaughtReports caught;
  unsaved.SaveAll();
  // SaveAll returns no result, so a new search shows what failed: if Guard was saved and Arena was
  // not, only Arena is named.
  const UnsavedEdits left = UnsavedEdits::Find();
  if (!left.IsEmpty())
    left.WarnLost(caught.Text());
}
}

// Must be made on the editor's thread. The id is stored before the question is installed, as a
// default id matches no running thread and the question would only warn.
UnsavedEdits::EndQuestion::EndQuestion()
{
  g_EditorThread = std::this_thread::get_id();
  Core::SetEndQuestion(&AskBeforeEnd);
}

// Clears the question outright; an earlier one is not put back.
UnsavedEdits::EndQuestion::~EndQuestion()
{
  Core::SetEndQuestion(nullptr);
}

// True for {Guard} within {Guard, Thief}, but not the other way round. Unsaved presets must be
// named too.
bool UnsavedEdits::Within(const UnsavedEdits& named) const
{
  return AllAmong(archetypes, named.archetypes) && (!presets || named.presets) &&
         AllAmong(rooms, named.rooms);
}
