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
  // random presets and the rooms Arena, Entrance".
  std::string Naming() const;
  // Whether the naming is of one thing ("has", not "have").
  bool IsOneThing() const;
  // Saves each thing: the archetypes first (the rooms follow their files),
  // then the presets and the rooms.  A save that fails says why itself;
  // what it left unsaved is found again afterwards.
  void SaveAll() const;
  // Whether every thing here is among those of `named`.
  bool Within(const UnsavedEdits& named) const;

  // By name, in name order.
  std::vector<std::string> archetypes;
  bool presets = false;
  // By name, in catalogue order.
  std::vector<std::string> rooms;
};
