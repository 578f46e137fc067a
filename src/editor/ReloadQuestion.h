#pragma once
#include <deque>
#include <functional>
#include <string>

// The question the editor asks when the file of a room that holds unsaved
// changes changes on disk (a version-control pull, a sync tool, another
// editor): "Keep Changes" leaves the room as it is (a later Save writes it
// over the file), "Load File" reads the file and the changes are gone.  The
// close box keeps the changes too.  Files of several rooms are asked about
// one after another.  When no one can be asked (no display) the changes are
// kept and a WARNING names the file.
class ReloadQuestion
{
public:
  static constexpr const char* kTitle = "Room file changed";

  ReloadQuestion();
  ReloadQuestion(const ReloadQuestion&) = delete;
  ReloadQuestion& operator=(const ReloadQuestion&) = delete;

  // The file at the path of the named room changed while the room holds
  // unsaved changes.  Always takes the load over: the question opens (or
  // the room joins those waiting for it), or, with no one to ask, the
  // changes stay and the log says so.
  void Ask(const std::string& room, const std::string& path);
  // The question for this frame, in front of the other windows when it
  // first shows; called once a frame by the editor system.
  void Draw();

  bool IsOpen() const { return !m_Waiting.empty(); }
  const std::string& GetMessage() const { return m_Message; }
  // Answer as the buttons do (for tests driving the editor).
  void AnswerKeep();
  void AnswerLoad();

  // Whether someone can be asked; by default, whether a display is present.
  // Tests put their own answer.
  void SetCanAsk(std::function<bool()> canAsk) { m_CanAsk = std::move(canAsk); }

private:
  struct Waiting
  {
    std::string room;
    std::string path;
  };
  // The first waiting room is asked about next, brought to the front.
  void AskNext();

  std::function<bool()> m_CanAsk;
  std::deque<Waiting> m_Waiting;
  std::string m_Message;
  bool m_ToFront = false;
};
