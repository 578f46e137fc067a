#include "editor/ReloadQuestion.h"

#include "core/FilePlace.h"
#include "core/GameLog.h"
#include "editor/EditorGui.h"
#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "platform/MessageBox.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

#include <algorithm>

ReloadQuestion::ReloadQuestion() : m_CanAsk([] { return Platform::MessageBox::DisplayPresent(); })
{
}

void ReloadQuestion::Ask(const std::string& room, const std::string& path)
{
  if (!m_CanAsk || !m_CanAsk())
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
    m_Message.clear();
    return;
  }
  const Waiting& next = m_Waiting.front();
  m_Message = "The file of the room " + next.room +
              " changed on disk, and the room has changes that were not saved.\n" + next.path +
              "\nKeep your changes, or load the file (your changes are lost)?";
  m_ToFront = true;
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

void ReloadQuestion::Draw()
{
  if (m_Waiting.empty())
    return;
  bool open = true;
  EditorGui::BeginQuestion(kTitle, &open, m_ToFront, m_Message);
  m_ToFront = false;
  ImGui::PushID("ReloadQuestion");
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
  ImGui::PopID();
  ImGui::End();
  // The close box keeps the changes, as the safe answer.
  if (!open && !answered)
    AnswerKeep();
}
