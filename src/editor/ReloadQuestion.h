#pragma once
#include "editor/EditorQuestion.h"

#include <deque>
#include <string>

// The question the editor asks when the file of something that holds
// unsaved changes changes on disk (a version-control pull, a sync tool,
// another editor, another game): a room, an archetype or the random
// presets.  "Keep Changes" leaves it as it is (a later Save writes it over
// the file's newer text, saying so, and the backup keeps that text), "Load
// File" reads the file and the changes are gone.  The close box keeps the
// changes too.  Files of several things are asked about one after another.
// A thing whose file comes to hold it while it waits is no longer asked
// about.  When no one can be asked (no display) the changes are kept, a
// Save stays refused while the file holds the newer text, and a WARNING
// names the file.
class ReloadQuestion final : public EditorQuestion
{
public:
  static constexpr const char* kTitle = "Room file changed";
  static constexpr const char* kArchetypeTitle = "Archetype file changed";
  static constexpr const char* kPresetsTitle = "Random presets file changed";

  ReloadQuestion();

  // The file at the path of the named room changed while the room holds
  // unsaved changes.  Always takes the load over: the question opens (or
  // the room joins those waiting for it), or, with no one to ask, the
  // changes stay and the log says so.
  void Ask(const std::string& room, const std::string& path);
  // The same for the archetype of the name, whose edits are not saved.
  void AskArchetype(const std::string& name, const std::string& path);
  // The same for the Random window's presets.
  void AskPresets(const std::string& path);
  // The question for this frame, in front of the other windows until it is
  // answered; called once a frame by the editor system.
  void Draw();

  bool IsOpen() const { return !m_Waiting.empty(); }
  // Answer as the buttons do (for tests driving the editor).
  void AnswerKeep();
  void AnswerLoad();

private:
  enum class Kind
  {
    Room,
    Archetype,
    Presets,
  };
  struct Waiting
  {
    Kind kind;
    std::string name;
    std::string path;
  };
  void Enqueue(Kind kind, const std::string& name, const std::string& path);
  // The first waiting thing is asked about next, with the focus.
  void AskNext();
  // Whether the thing no longer holds changes that its file does not
  // (written meanwhile); an archetype or presets gone count so too.
  static bool Settled(const Waiting& waiting);
  // The things whose files hold them again wait no more.
  void DropSaved();

  std::deque<Waiting> m_Waiting;
};
