#pragma once
#include <string>
#include <vector>

// What the editor holds that its files do not, as it stands when it is
// looked for: the archetypes changed in the Object Editor and not saved,
// the Random window's presets, and the rooms with unsaved changes.  Every
// end of the game that can still ask names them and offers to save them.
class UnsavedEdits
{
public:
  // What is unsaved now.
  static UnsavedEdits Find();

  bool IsEmpty() const { return archetypes.empty() && !presets && rooms.empty(); }
  // The things named as a person reads them: "the archetype Guard, the
  // random presets and the rooms Arena, Entrance" ("The archetype ..." at
  // the start of a sentence).
  std::string Naming(bool sentenceStart = false) const;
  // "The room Arena has changes that were not saved."
  std::string Sentence() const;
  // The WARNING of an end that goes on without them, with why when given.
  void WarnLost(const std::string& why = std::string()) const;
  // Saves each thing: the archetypes first (the rooms follow their files),
  // then the presets and the rooms.  A save that fails says why itself;
  // what it left unsaved is found again afterwards.
  void SaveAll() const;
  // Whether every thing here is among those of `named`.
  bool Within(const UnsavedEdits& named) const;

  // While one lives, a report answered Abort asks about what is unsaved
  // before the game ends (Core::SetEndQuestion): on the thread that made it
  // (the editor's), a box names it and offers Save and Discard; on another
  // thread, or where no one can be asked, a WARNING names what is lost.
  class EndQuestion
  {
  public:
    EndQuestion();
    ~EndQuestion();
    EndQuestion(const EndQuestion&) = delete;
    EndQuestion& operator=(const EndQuestion&) = delete;
  };

  // By name, in name order.
  std::vector<std::string> archetypes;
  bool presets = false;
  // By name, in catalogue order.
  std::vector<std::string> rooms;
};
