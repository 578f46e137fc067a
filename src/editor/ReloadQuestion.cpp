/*
 * Queues the files that changed on disk under unsaved edits and asks about them one at a time. The
 * front entry of m_Waiting is the one the message describes; the entries behind it show nothing
 * until AskNext builds the message for them. Each frame Draw first drops the entries whose edits
 * are settled and then takes at most one answer. An answer takes the front entry off the queue,
 * acts only where the thing still belongs to the path it was asked about, and moves on to the next
 * entry.
 */
#include "editor/ReloadQuestion.h"

#include "core/FilePlace.h"
#include "core/GameLog.h"
#include "editor/EditorSystem.h"
#include "editor/RandomWindow.h"
#include "editor/RoomEditing.h"
#include "engine/ArchetypeManager.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

#include <algorithm>

namespace
{
// The room of the name while its file is still at the path; null otherwise.
Room* RoomAt(const std::string& name, const std::string& path)
{
  if (!RoomManager::Exists())
    return nullptr;
  Room* room = RoomManager::Get().GetRoom(name);
  return room && RoomManager::Get().GetRoomPath(name) == path ? room : nullptr;
}

// Null without an editor system or without its Random window, so the callers test the result
// before they use it.
RandomWindow* Presets()
{
  return EditorSystem::Exists() ? EditorSystem::Get().GetRandomWindow() : nullptr;
}

// The archetype of the name holds unsaved edits, its file still at the path.
bool ArchetypeUnsavedAt(const std::string& name, const std::string& path)
{
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  return archetypes.GetArchetypePath(name) == path && archetypes.HasUnsavedEdits(name);
}
}

ReloadQuestion::ReloadQuestion() : EditorQuestion(kTitle, "ReloadQuestion") {}

void ReloadQuestion::Ask(const std::string& room, const std::string& path)
{
  Enqueue(Kind::Room, room, path);
}

void ReloadQuestion::AskArchetype(const std::string& name, const std::string& path)
{
  Enqueue(Kind::Archetype, name, path);
}

void ReloadQuestion::AskPresets(const std::string& path)
{
  Enqueue(Kind::Presets, std::string(), path);
}

void ReloadQuestion::Enqueue(Kind kind, const std::string& name, const std::string& path)
{
  // With no one to ask, nothing is queued: the edits stay in memory, the log names the file, and
  // IsOpen does not change.
  if (!CanAsk())
  {
    const std::string keeps = " keeps them and the file is not loaded (a Save is refused while "
                              "the file holds what was saved there).";
    switch (kind)
    {
    case Kind::Room:
      EH_WARNING("The file of the room " + name +
                 " changed on disk while the room holds changes that were not saved; the room" +
                 keeps + Util::PlaceText(path));
      break;
    case Kind::Archetype:
      EH_WARNING("The file of the archetype " + name +
                 " changed on disk while the archetype holds changes that were not saved; the "
                 "archetype" +
                 keeps + Util::PlaceText(path));
      break;
    case Kind::Presets:
      EH_WARNING("The random presets file changed on disk while the presets hold changes that "
                 "were not saved; the Random window" +
                 keeps + Util::PlaceText(path));
      break;
    }
    return;
  }
  // A file that changes again while its thing waits is asked about once.
  const auto same = std::find_if(m_Waiting.begin(), m_Waiting.end(), [&](const Waiting& waiting) {
    // The path is left out of the comparison, and the kind is part of it: a room and an archetype
    // of the same name wait as two entries.
    return waiting.kind == kind && waiting.name == name;
  });
  if (same != m_Waiting.end())
  {
    // The answer checks the thing's path against this one, so the path reported last has to
    // replace the earlier one.
    same->path = path;
    return;
  }
  m_Waiting.push_back({kind, name, path});
  // Only an entry that found the queue empty opens the question. With others waiting, the message
  // shown belongs to the front entry and must stay.
  if (m_Waiting.size() == 1)
    AskNext();
}

void ReloadQuestion::AskNext()
{
  if (m_Waiting.empty())
  {
    ClearMessage();
    return;
  }
  const Waiting& next = m_Waiting.front();
  const std::string choice =
    "\n" + next.path + "\nKeep your changes, or load the file (your changes are lost)?";
  switch (next.kind)
  {
  case Kind::Room:
    SetTitle(kTitle);
    Show("The file of the room " + next.name +
         " changed on disk, and the room has changes that were not saved." + choice);
    break;
  case Kind::Archetype:
    SetTitle(kArchetypeTitle);
    Show("The file of the archetype " + next.name +
         " changed on disk, and the archetype has changes that were not saved." + choice);
    break;
  case Kind::Presets:
    SetTitle(kPresetsTitle);
    Show("The random presets file changed on disk, and the presets have changes that were not "
         "saved." +
         choice);
    break;
  }
}

void ReloadQuestion::AnswerKeep()
{
  if (m_Waiting.empty())
    return;
  // A copy, because pop_front destroys the entry that a reference would name.
  const Waiting answered = m_Waiting.front();
  m_Waiting.pop_front();
  // A later Save writes the changes over what the file holds now, and
  // says so.
  switch (answered.kind)
  {
  case Kind::Room:
    // A room that is gone or has another file by now is passed over; its question simply ends.
    if (Room* room = RoomAt(answered.name, answered.path))
      room->File().Seen().KeepOverFile(answered.path);
    break;
  case Kind::Archetype:
    if (ArchetypeUnsavedAt(answered.name, answered.path))
      Engine::ArchetypeManager::Get().KeepEditsOverFile(answered.name);
    break;
  case Kind::Presets:
    if (RandomWindow* presets = Presets(); presets && presets->GetPresetsPath() == answered.path)
      presets->KeepChangesOverFile();
    break;
  }
  AskNext();
}

void ReloadQuestion::AnswerLoad()
{
  if (m_Waiting.empty())
    return;
  const Waiting answered = m_Waiting.front();
  m_Waiting.pop_front();
  // The thing may have gone or moved to another file while it waited.
  switch (answered.kind)
  {
  case Kind::Room:
    if (RoomAt(answered.name, answered.path))
      EditorSystem::Get().GetRoomEditing().ReadRoomAgain(answered.path);
    break;
  case Kind::Archetype:
    // Only the path is checked here, not the edits: "Load File" reads the file whether or not any
    // are left.
    if (Engine::ArchetypeManager::Get().GetArchetypePath(answered.name) == answered.path)
      Engine::ArchetypeManager::Get().ReloadArchetype(answered.path);
    break;
  case Kind::Presets:
    if (RandomWindow* presets = Presets(); presets && presets->GetPresetsPath() == answered.path)
      presets->ReadPresetsAgain();
    break;
  }
  AskNext();
}

bool ReloadQuestion::Settled(const Waiting& waiting)
{
  switch (waiting.kind)
  {
  case Kind::Room: {
    const Room* room = RoomAt(waiting.name, waiting.path);
    // A room no longer found at the path is not settled, so its question stays until it is
    // answered; an archetype or presets in that state drop out by themselves.
    return room && !room->HasUnsavedChanges();
  }
  case Kind::Archetype: return !ArchetypeUnsavedAt(waiting.name, waiting.path);
  case Kind::Presets: {
    const RandomWindow* presets = Presets();
    return !presets || presets->GetPresetsPath() != waiting.path || !presets->HasUnsavedChanges();
  }
  }
  return false;
}

void ReloadQuestion::DropSaved()
{
  if (m_Waiting.empty())
    return;
  // Taken before the erase, after which the front may be another entry. With a room and then an
  // archetype waiting, settling the room brings up the archetype's message, while settling only
  // the archetype leaves the room's message as it is.
  const bool frontSaved = Settled(m_Waiting.front());
  m_Waiting.erase(std::remove_if(m_Waiting.begin(), m_Waiting.end(), Settled), m_Waiting.end());
  if (frontSaved)
    AskNext();
}

void ReloadQuestion::Draw()
{
  // Comes before the test for an empty queue, so that a question whose last entry was just settled
  // is not drawn again.
  DropSaved();
  if (m_Waiting.empty())
    return;
  bool open = true;
  BeginDraw(&open);
  // One answer a frame: the next question shows from the next frame.
  bool answered = false;
  if (ImGui::Button("Keep Changes"))
  {
    AnswerKeep();
    answered = true;
  }
  ImGui::SameLine();
  // The button is called first and the flag tested after it: the other way round, the button would
  // be missing from the frame in which "Keep Changes" was pressed.
  if (ImGui::Button("Load File") && !answered)
  {
    AnswerLoad();
    answered = true;
  }
  EndDraw();
  // The close box keeps the changes, as the safe answer.
  if (!open && !answered)
    AnswerKeep();
}
