#pragma once
#include "engine/GameStateHooks.h"

class EditorSystem;

// What the editor does as the game states change, installed for its
// lifetime (the editor system holds it): when the editor's state ends, the
// room editing's view and the Particle Editor's preview leave the level and
// every editor window hides; when the state begins again, the windows that
// were open come back.  Before the game ends, the quit question asks about
// what holds unsaved changes (archetypes, the random presets, rooms).
class EditorStateHooks final : public GameStateHooks
{
public:
  explicit EditorStateHooks(EditorSystem& editor) : m_Editor(editor) {}

  void StateBegins(GameState& state) override;
  void StateEnds(GameState& state) override;
  bool MayQuit(bool canWait) override;
  bool CanAskBeforeQuit() const override;

private:
  EditorSystem& m_Editor;
  // Last, so that it ends first.
  Installation m_Installation{*this};
};
