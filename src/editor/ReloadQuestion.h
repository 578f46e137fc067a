#pragma once
#include "editor/EditorQuestion.h"

#include <deque>
#include <string>

// The question the editor asks when the file of a room that holds unsaved
// changes changes on disk (a version-control pull, a sync tool, another
// editor): "Keep Changes" leaves the room as it is (a later Save writes it
// over the file), "Load File" reads the file and the changes are gone.  The
// close box keeps the changes too.  Files of several rooms are asked about
// one after another.  A room whose file comes to hold it while it waits
// (Save wrote it) is no longer asked about.  When no one can be asked (no
// display) the changes are kept and a WARNING names the file.
class ReloadQuestion final : public EditorQuestion
{
public:
  static constexpr const char* kTitle = "Room file changed";

  ReloadQuestion();

  // The file at the path of the named room changed while the room holds
  // unsaved changes.  Always takes the load over: the question opens (or
  // the room joins those waiting for it), or, with no one to ask, the
  // changes stay and the log says so.
  void Ask(const std::string& room, const std::string& path);
  // The question for this frame, in front of the other windows until it is
  // answered; called once a frame by the editor system.
  void Draw();

  bool IsOpen() const { return !m_Waiting.empty(); }
  // Answer as the buttons do (for tests driving the editor).
  void AnswerKeep();
  void AnswerLoad();

private:
  struct Waiting
  {
    std::string room;
    std::string path;
  };
  // The first waiting room is asked about next, with the focus.
  void AskNext();
  // The rooms whose files hold them again (written meanwhile) wait no more.
  void DropSaved();

  std::deque<Waiting> m_Waiting;
};
