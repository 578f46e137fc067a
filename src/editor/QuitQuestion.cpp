#include "editor/QuitQuestion.h"

#include "core/GameLog.h"
#include "engine/GameStateManager.h"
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

QuitQuestion::QuitQuestion() : EditorQuestion(kTitle, "QuitQuestion") {}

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
  if (!canWait || !CanAsk())
  {
    EH_WARNING("The game ends without saving the changes of " + RoomList(rooms) + ".");
    return true;
  }
  m_Rooms = rooms;
  Show(Capitalised(RoomList(rooms)) + (rooms.size() == 1 ? " has" : " have") +
       " changes that were not saved.\nSave them before the game ends?");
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
      manager.SaveRoom(*room);
  // A room that could not be written (its ERROR says why) keeps the
  // question open, so that nothing is lost without the user's word.
  const std::vector<std::string> left = UnsavedRooms();
  if (!left.empty())
  {
    m_Rooms = left;
    Show(Capitalised(RoomList(left)) + " could not be saved.\nQuit without saving them?");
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
  BeginDraw(&m_Open);
  if (ImGui::Button("Save"))
    AnswerSave();
  ImGui::SameLine();
  if (ImGui::Button("Discard"))
    AnswerDiscard();
  ImGui::SameLine();
  if (ImGui::Button("Stay"))
    AnswerStay();
  EndDraw();
}
