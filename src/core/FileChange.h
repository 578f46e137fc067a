#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Util
{
// A change of several data files that is made whole or not at all: a
// rename of an archetype (its file moved, the rooms that name it
// rewritten), an archetype's save (its file and the rooms that follow it),
// a delete.  The steps are gathered first; Check then makes sure that every
// file the change writes, moves or removes may be written (nothing is
// written when one may not), and Apply makes the steps in order.  A step
// that fails on the way (the disk, a file made read-only since the check)
// puts back every file the steps before it changed, newest first, before
// Apply returns: what is reported in between goes to the log only
// (CaughtReports), so that no report box can end the program with the
// change half made.  Each file is written as every
// data file is (ReplaceDataFile: its backup first, the text whole), and a
// file moved or removed is backed up first too.
class FileChange
{
public:
  // The file at the path is to hold the text (made when it is not there).
  void Write(const std::string& path, const std::string& text);
  // The file is to move to the new path, where nothing may stand.
  void Move(const std::string& from, const std::string& to);
  // The file is to go.
  void Remove(const std::string& path);
  // A step known to fail (a file that could not even be read): the whole
  // change is refused, and the reason names it.
  void Refuse(const std::string& path, const std::string& reason);

  bool Empty() const { return m_Steps.empty(); }
  // Every path that the change writes, removes, or moves from or to, in the
  // order of its steps.
  std::vector<std::string> Paths() const;

  // Why the change may not be made: the first step whose file may not be
  // written (read-only, no regular file, a folder where it cannot be
  // written or made, a file already where one is to move), or a refused
  // step; empty when every step may be made.
  std::string Check() const;

  struct Result
  {
    // Every step was made.
    bool made = false;
    // Nothing was written: the check refused the change.
    bool refused = false;
    // Empty when made; otherwise why not (the refusal or the step that
    // failed), then, for a step that failed, what was put back, and every
    // file that could not be put back with the backup that holds it.
    std::string reason;
    explicit operator bool() const { return made; }
  };
  // Checks the change, then makes its steps in order (see above).  With
  // the test switch EMBERHOLLOW_PAUSE_AFTER_CHECK=<file>, a change of
  // several files waits after its check until that file exists, having
  // written "<file>.paused" to say it waits.
  Result Apply() const;

private:
  enum class Kind
  {
    Write,
    Move,
    Remove,
    Refuse,
  };
  struct Step
  {
    Kind kind;
    std::string path;
    // The text written, the path moved to, or the reason of a refusal.
    std::string text;
  };
  // What a step that was made changed, for the way back.
  struct Done
  {
    const Step* step;
    // The bytes of the file before it was written or removed; none when no
    // file stood there.
    std::optional<std::string> bytes;
  };

  static std::string CheckStep(const Step& step);
  // Makes the step; empty, or why it failed (nothing of it made then).
  static std::string Make(const Step& step, Done& done);
  // Puts back what the step changed; empty, or why not.
  static std::string PutBack(const Done& done);
  // The test switch's wait (see Apply).
  void PauseAfterCheck() const;

  std::vector<Step> m_Steps;
};
}
