#include "editor/QuitQuestion.h"

#include "core/CaughtReports.h"
#include "engine/GameStateManager.h"
#include "input/Window.h"
#include "platform/StopSignal.h"

#include <imgui.h>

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
    unsaved.WarnLost();
    return true;
  }
  Ask(unsaved);
  return false;
}

void QuitQuestion::Ask(const UnsavedEdits& unsaved)
{
  m_Named = unsaved;
  Show(unsaved.Sentence() + "\nSave them before the game ends?");
  m_Open = true;
  // The question waits in the game's window: a window minimised or hidden
  // (the person pressed Ctrl+C in the terminal) comes back to show it.
  if (Window::Exists())
    Window::Get().BringToView();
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
  // A save that cannot write asks nothing in a box of its own: why it
  // could not (logged too) is said here, and the question stays open, so
  // that nothing is lost without the user's word.
  CaughtReports caught;
  UnsavedEdits::Find().SaveAll();
  const UnsavedEdits left = UnsavedEdits::Find();
  if (!left.IsEmpty())
  {
    m_Named = left;
    Show(left.Naming(true) + " could not be saved." + (caught.Any() ? "\n" + caught.Text() : "") +
         "\nQuit without saving them?");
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
  // A Ctrl+C in the terminal that asked is over: the game goes on.
  Platform::StopSignal::GoOnAfterPress();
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
  // The close box is Stay.
  if (!m_Open && !m_Answered)
    AnswerStay();
}
