#pragma once
#include "editor/EditorQuestion.h"

#include <string>
#include <vector>

// The question the editor asks before the game ends while rooms hold changes
// that were not saved to their files: "Save" writes them and the game ends,
// "Discard" ends it without them, "Stay" (or the close box) goes on.  When
// no one can be asked (no display, or a stop signal ends the game) the game
// ends as it would and a WARNING names the rooms whose changes are lost.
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
  // Answer as the buttons do (for tests driving the editor).
  void AnswerSave();
  void AnswerDiscard();
  void AnswerStay();

private:
  // The names of the rooms with unsaved changes, in catalogue order.
  static std::vector<std::string> UnsavedRooms();
  // Ends the game as it was asked before the question.
  void Quit();

  bool m_Open = false;
  // Save or Discard was answered: the game may end.
  bool m_Answered = false;
  std::vector<std::string> m_Rooms;
};
