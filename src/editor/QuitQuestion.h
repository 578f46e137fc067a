#pragma once
#include "editor/EditorQuestion.h"
#include "editor/UnsavedEdits.h"

#include <string>

// The question the editor asks before the game ends while it holds changes
// that were not saved to their files (UnsavedEdits: archetypes, the random
// presets, rooms): "Save" writes them all and the game ends, "Discard" ends
// it without them, "Stay" (or the close box) goes on.  When no one can be
// asked (no display, or a stop signal ends the game) the game ends as it
// would and a WARNING names what is lost.
class QuitQuestion final : public EditorQuestion
{
public:
  static constexpr const char* kTitle = "Unsaved changes";

  QuitQuestion();

  // Asked before the game ends (see GameStateHooks::MayQuit): true lets it
  // end now; false when the question opened (or is open) instead.
  bool MayQuit(bool canWait);
  // The question for this frame, in front of the other windows until it is
  // answered; called once a frame by the editor system.
  void Draw();

  bool IsOpen() const { return m_Open; }
  // Answer as the buttons do (for tests driving the editor).  Discard asks
  // again, naming everything, when more became unsaved since the question
  // was asked.
  void AnswerSave();
  void AnswerDiscard();
  void AnswerStay();

private:
  // Asks about what is unsaved.
  void Ask(const UnsavedEdits& unsaved);
  // Ends the game as it was asked before the question.
  void Quit();

  bool m_Open = false;
  // Save or Discard was answered: the game may end.
  bool m_Answered = false;
  // What the question names.
  UnsavedEdits m_Named;
};
