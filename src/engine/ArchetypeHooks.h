#pragma once
#include "core/HookInstallation.h"
#include "engine/GameObject.h"

#include <string>
#include <vector>

namespace Util
{
class FileChange;
}

namespace Engine
{
// One change of an archetype as its file holds it: the archetype before
// and after, under one id, what differs between them and how it came.
struct ArchetypeChange
{
  enum class Cause
  {
    // Its file was read again: changed on disk, or "Reload Archetype".
    ReadAgain,
    // The editor saved it: its file now holds what the editor changed.
    Saved,
  };

  ArchetypeChange(const GameObject& before, const GameObject& after, Cause cause,
                  Util::FileChange* files = nullptr)
    : before(before), after(after), diffs(after.Diff(before)), cause(cause), files(files)
  {
  }

  unsigned Id() const { return after.GetArchetype(); }

  const GameObject& before;
  const GameObject& after;
  // after.Diff(before).
  const std::vector<GameObject::ComponentDiff> diffs;
  const Cause cause;
  // For a save: the change that writes the archetype's file, to which the
  // files that follow it (the rooms') add their rewrites instead of writing
  // them, so that all are written whole or not at all once the hooks have
  // returned (ArchetypeSaveWritten tells how it went).
  Util::FileChange* const files;
};

// What a higher library (the rooms, whose placed objects are made from
// archetypes) does when an archetype as its file holds it changes: its file
// was read again, or the editor saved it; and when an archetype of a new
// name comes.  Every change comes the same way:
// ArchetypeChanging while the manager still holds `before` as the archetype
// its file holds (the one room files are read and written against), then
// ArchetypeChanged once it holds `after`; `before` lives until both return.
// The manager asks the hooks of the latest installation that still lives
// (Installed); without one they do nothing.
class ArchetypeHooks
{
public:
  ArchetypeHooks() = default;
  ArchetypeHooks(const ArchetypeHooks&) = delete;
  ArchetypeHooks& operator=(const ArchetypeHooks&) = delete;
  virtual ~ArchetypeHooks() = default;

  virtual void ArchetypeChanging(const ArchetypeChange& change) { static_cast<void>(change); }
  virtual void ArchetypeChanged(const ArchetypeChange& change) { static_cast<void>(change); }
  // An archetype of a name the manager did not hold came under the id: its
  // file was put back while the game runs, or the editor made it.  What was
  // kept of that name (the objects of an archetype that did not exist, or
  // was deleted) takes it now.
  virtual void ArchetypeArrived(const std::string& name, unsigned id)
  {
    static_cast<void>(name);
    static_cast<void>(id);
  }

  // The archetype of the id is to be renamed from oldName to newName: the
  // files that name it (the rooms') add their rewrites to the change that
  // moves its file, or refuse the change (a file that cannot be read).
  // Nothing is written yet, and nothing may change in memory: the change
  // is made whole or not at all.
  virtual void ArchetypeRenaming(const std::string& oldName, const std::string& newName,
                                 unsigned id, Util::FileChange& change)
  {
    static_cast<void>(oldName);
    static_cast<void>(newName);
    static_cast<void>(id);
    static_cast<void>(change);
  }
  // The change was made: what names the archetype in memory takes the new
  // name.
  virtual void ArchetypeRenamed(const std::string& oldName, const std::string& newName, unsigned id)
  {
    static_cast<void>(oldName);
    static_cast<void>(newName);
    static_cast<void>(id);
  }

  // The files of a save (ArchetypeChange::files) were written whole
  // (`written`), or none was: each file added to them holds its new text,
  // or still the old one.
  virtual void ArchetypeSaveWritten(bool written) { static_cast<void>(written); }

  // The hooks of the latest living installation; do-nothing hooks without one.
  static ArchetypeHooks& Installed();

  using Installation = Util::HookInstallation<ArchetypeHooks>;
};
}
