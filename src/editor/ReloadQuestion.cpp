#include "editor/ReloadQuestion.h"

#include "core/FilePlace.h"
#include "core/GameLog.h"
#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

#include <algorithm>

ReloadQuestion::ReloadQuestion() : EditorQuestion(kTitle, "ReloadQuestion") {}

void ReloadQuestion::Ask(const std::string& room, const std::string& path)
{
  if (!CanAsk())
  {
    EH_WARNING("The file of the room " + room +
               " changed on disk while the room holds changes that were not saved; the room "
               "keeps them and the file is not loaded (Save writes the room over it)." +
               Util::PlaceText(path));
    return;
  }
  // A file that changes again while its room waits is asked about once.
  const auto same = std::find_if(m_Waiting.begin(), m_Waiting.end(),
                                 [&room](const Waiting& waiting) { return waiting.room == room; });
  if (same != m_Waiting.end())
  {
    same->path = path;
    return;
  }
  m_Waiting.push_back({room, path});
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
  Show("The file of the room " + next.room +
       " changed on disk, and the room has changes that were not saved.\n" + next.path +
       "\nKeep your changes, or load the file (your changes are lost)?");
}

void ReloadQuestion::AnswerKeep()
{
  if (m_Waiting.empty())
    return;
  m_Waiting.pop_front();
  AskNext();
}

void ReloadQuestion::AnswerLoad()
{
  if (m_Waiting.empty())
    return;
  const Waiting answered = m_Waiting.front();
  m_Waiting.pop_front();
  // The room may have gone or moved to another file while it waited.
  if (RoomManager::Exists() && RoomManager::Get().GetRoom(answered.room) &&
      RoomManager::Get().GetRoomPath(answered.room) == answered.path)
    EditorSystem::Get().GetRoomEditing().ReadRoomAgain(answered.path);
  AskNext();
}

void ReloadQuestion::DropSaved()
{
  if (m_Waiting.empty() || !RoomManager::Exists())
    return;
  RoomManager& manager = RoomManager::Get();
  const auto saved = [&manager](const Waiting& waiting) {
    const Room* room = manager.GetRoom(waiting.room);
    return room && manager.GetRoomPath(waiting.room) == waiting.path && !room->HasUnsavedChanges();
  };
  const bool frontSaved = saved(m_Waiting.front());
  m_Waiting.erase(std::remove_if(m_Waiting.begin(), m_Waiting.end(), saved), m_Waiting.end());
  if (frontSaved)
    AskNext();
}

void ReloadQuestion::Draw()
{
  DropSaved();
  if (m_Waiting.empty())
    return;
  bool open = true;
  BeginDraw(&open);
  // One answer a frame: the next room's question shows from the next frame.
  bool answered = false;
  if (ImGui::Button("Keep Changes"))
  {
    AnswerKeep();
    answered = true;
  }
  ImGui::SameLine();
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
