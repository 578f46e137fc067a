#pragma once
// The running sample in a folder of its own, where the Archetype window's
// "Rename" of Guard to Guard2 is pressed as a person does (the clicks and
// keys replayed), and held after one of its steps with the test switches,
// so that a test may act (another program's save, a kill) in between.
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/types.h>

namespace EditorTest
{
// The lines a run of EditorRenameDrive.lua printed for the moment given
// ("before", "after"), without that word.
std::string RoomLines(const std::string& output, const std::string& when);
// Those lines, of a start after the rename made whole: Guard2 is an
// archetype, every room names it and none names Guard.
void ExpectEveryRoomRenamed(const std::string& rooms, const std::string& output);

class RenameProgram : public ::testing::Test
{
protected:
  RenameProgram();

  std::string Room(const std::string& name) const;

  // Picks Guard in the tree, adds "2" to the "Name" field, presses "Rename"
  // and answers "Yes"; reports are answered Abort.  `environment` comes
  // before the program's guard, `launcher` (a command that starts the
  // program, such as "unshare --pid --fork") after it.
  TestSupport::ProgramRun RenameGuard(const std::string& environment, bool killed = false,
                                      const std::string& launcher = std::string());

  // What becomes of a rename held after its step.
  enum class Then
  {
    // It goes on once the test has acted.
    GoesOn,
    // It is killed (SIGKILL) there, its note standing.
    Killed,
  };
  // RenameGuard held after its step `step` (0: after its look at every
  // file, before its note) until `meanwhile` has run; then the rename goes
  // on, or is killed.  The hold is waited for as long as the game runs (a
  // loaded machine may take long to get there; the guard of its run ends
  // a game that never does); a rename that never got there fails the test.
  TestSupport::ProgramRun RenameHeld(int step, const std::function<void()>& meanwhile, Then then,
                                     const std::string& environment = std::string(),
                                     const std::string& launcher = std::string());

  // The note of the rename's change in the player's folder (the only one
  // there); empty, and the test fails, when there is none or several.
  std::string ChangeNote() const;
  // The plain start after a rename: EditorRenameDrive.lua prints the rooms
  // once ("check before") and quits.
  TestSupport::ProgramRun Start(const std::string& environment = std::string(),
                                const std::string& launcher = std::string()) const;
  // The process that holds the file open, as this test's /proc numbers it:
  // for the rename's note, the game at work on the rename, also where it
  // runs in a process-id namespace of its own (whose id its note's name
  // gives); -1 when none does.
  static pid_t HeldOpenBy(const std::string& file);

  TestSupport::ProgramFolder m_Folder{"archetype-rename"};
};
}
