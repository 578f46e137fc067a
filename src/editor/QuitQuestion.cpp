#include "editor/QuitQuestion.h"

#include "core/GameLog.h"
#include "editor/EditorGui.h"
#include "engine/GameStateManager.h"
#include "platform/MessageBox.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

namespace
{
// "the room A" or "the rooms A, B".
std::string RoomList(const std::vector<std::string>& names)
{
  std::string list = names.size() == 1 ? "the room " : "the rooms ";
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i ? ", " : "") + names[i];
  return list;
}

std::string Capitalised(std::string text)
{
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}
}

QuitQuestion::QuitQuestion() : m_CanAsk([] { return Platform::MessageBox::DisplayPresent(); }) {}

std::vector<std::string> QuitQuestion::UnsavedRooms()
{
  std::vector<std::string> names;
  if (!RoomManager::Exists())
    return names;
  for (const Room* room : RoomManager::Get().GetUnsavedRooms())
    names.push_back(room->GetName());
  return names;
}

bool QuitQuestion::MayQuit(bool canWait)
{
  // The answer given counts for the end it was asked about.
  if (m_Answered)
  {
    m_Answered = false;
    return true;
  }
  const std::vector<std::string> rooms = UnsavedRooms();
  if (rooms.empty())
    return true;
  if (!canWait || !m_CanAsk || !m_CanAsk())
  {
    EH_WARNING("The game ends without saving the changes of " + RoomList(rooms) + ".");
    return true;
  }
  m_Rooms = rooms;
  m_Message = Capitalised(RoomList(rooms)) + (rooms.size() == 1 ? " has" : " have") +
              " changes that were not saved.\nSave them before the game ends?";
  m_ToFront = true;
  m_Open = true;
  return false;
}

void QuitQuestion::Quit()
{
  m_Answered = true;
  m_Open = false;
  GameStateManager::SetNext(GameStateManager::Quit);
}

void QuitQuestion::AnswerSave()
{
  if (!m_Open)
    return;
  RoomManager& manager = RoomManager::Get();
  for (const std::string& name : m_Rooms)
    if (const Room* room = manager.GetRoom(name))
      manager.RewriteRoomFile(*room);
  // A room that could not be written (its ERROR says why) keeps the
  // question open, so that nothing is lost without the user's word.
  const std::vector<std::string> left = UnsavedRooms();
  if (!left.empty())
  {
    m_Rooms = left;
    m_Message = Capitalised(RoomList(left)) + " could not be saved.\nQuit without saving them?";
    m_ToFront = true;
    return;
  }
  Quit();
}

void QuitQuestion::AnswerDiscard()
{
  if (m_Open)
    Quit();
}

void QuitQuestion::AnswerStay()
{
  m_Open = false;
}

void QuitQuestion::Draw()
{
  if (!m_Open)
    return;
  EditorGui::BeginQuestion(kTitle, &m_Open, m_ToFront, m_Message);
  m_ToFront = false;
  ImGui::PushID("QuitQuestion");
  if (ImGui::Button("Save"))
    AnswerSave();
  ImGui::SameLine();
  if (ImGui::Button("Discard"))
    AnswerDiscard();
  ImGui::SameLine();
  if (ImGui::Button("Stay"))
    AnswerStay();
  ImGui::PopID();
  ImGui::End();
}
