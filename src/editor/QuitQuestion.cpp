#include "editor/QuitQuestion.h"

#include "core/GameLog.h"
#include "engine/GameStateManager.h"

#include <imgui.h>

namespace
{
std::string Capitalised(std::string text)
{
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}
}

QuitQuestion::QuitQuestion() : EditorQuestion(kTitle, "QuitQuestion") {}

bool QuitQuestion::MayQuit(bool canWait)
{
  // The answer given counts for the end it was asked about.
  if (m_Answered)
  {
    m_Answered = false;
    return true;
  }
  const UnsavedEdits unsaved = UnsavedEdits::Find();
  if (unsaved.IsEmpty())
    return true;
  if (!canWait || !CanAsk())
  {
    EH_WARNING("The game ends without saving the changes of " + unsaved.Naming() + ".");
    return true;
  }
  Ask(unsaved);
  return false;
}

void QuitQuestion::Ask(const UnsavedEdits& unsaved)
{
  m_Named = unsaved;
  Show(Capitalised(unsaved.Naming()) + (unsaved.IsOneThing() ? " has" : " have") +
       " changes that were not saved.\nSave them before the game ends?");
  m_Open = true;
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
  UnsavedEdits::Find().SaveAll();
  // What could not be written (its ERROR says why) keeps the question
  // open, so that nothing is lost without the user's word.
  const UnsavedEdits left = UnsavedEdits::Find();
  if (!left.IsEmpty())
  {
    m_Named = left;
    Show(Capitalised(left.Naming()) + " could not be saved.\nQuit without saving them?");
    return;
  }
  Quit();
}

void QuitQuestion::AnswerDiscard()
{
  if (!m_Open)
    return;
  // What became unsaved since the question was asked is named first.
  const UnsavedEdits unsaved = UnsavedEdits::Find();
  if (!unsaved.Within(m_Named))
  {
    Ask(unsaved);
    return;
  }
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
