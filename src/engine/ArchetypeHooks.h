#pragma once
#include "core/HookInstallation.h"

class GameObject;

namespace Engine
{
// What a higher library (the rooms, whose placed objects are made from
// archetypes) does when the archetype manager reads an archetype again (its
// file changed on disk, or the editor asked for it) and replaces the one read
// before.  The manager asks the hooks of the latest installation that still
// lives (Installed); without one they do nothing.
class ArchetypeHooks
{
public:
  ArchetypeHooks() = default;
  ArchetypeHooks(const ArchetypeHooks&) = delete;
  ArchetypeHooks& operator=(const ArchetypeHooks&) = delete;
  virtual ~ArchetypeHooks() = default;

  // The archetype `after`, just read, is about to take the place of `before`
  // under the same id; the manager still holds `before` while the hooks run.
  virtual void ArchetypeReadAgain(const GameObject& before, const GameObject& after)
  {
    static_cast<void>(before);
    static_cast<void>(after);
  }
  // Then `after` took the place of `before` (ArchetypeReadAgain came just
  // before): the manager holds `after`, and destroys `before` once the hooks
  // return.
  virtual void ArchetypeReplaced(const GameObject& before, const GameObject& after)
  {
    static_cast<void>(before);
    static_cast<void>(after);
  }

  // The hooks of the latest living installation; do-nothing hooks without one.
  static ArchetypeHooks& Installed();

  using Installation = Util::HookInstallation<ArchetypeHooks>;
};
}
