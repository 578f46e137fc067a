#pragma once
#include "core/HookInstallation.h"

class GameState;

// What a higher library (the in-game editor) does as the frame loop changes
// game states, and whether it lets the game end now.  The frame loop asks
// the hooks of the latest installation that still lives (Installed); without
// one they do nothing and let every end go on.
class GameStateHooks
{
public:
  // The name of the in-game editor's game state: editor-only components
  // exist in it alone, and the editor shows itself while it runs.
  static constexpr const char* kEditorState = "EditorState";

  GameStateHooks() = default;
  GameStateHooks(const GameStateHooks&) = delete;
  GameStateHooks& operator=(const GameStateHooks&) = delete;
  virtual ~GameStateHooks() = default;

  // The state is about to run: its script's "Initialize" comes next.
  virtual void StateBegins(GameState& state) { static_cast<void>(state); }
  // The state has ended: its script's "Uninitialize" (and "Unload") ran;
  // the objects destroyed so far are deleted right after.
  virtual void StateEnds(GameState& state) { static_cast<void>(state); }
  // The game is about to end.  With canWait the hooks may keep it going
  // (false), for instance to ask the user first; they then end it later
  // themselves by asking for Quit again.  Without canWait (a stop signal)
  // the game ends whatever they answer.
  virtual bool MayQuit(bool canWait)
  {
    static_cast<void>(canWait);
    return true;
  }

  // Whether MayQuit can ask someone now (a window to ask in): a person's
  // Ctrl+C in the terminal then quits through the question instead of
  // stopping the game.
  virtual bool CanAskBeforeQuit() const { return false; }

  // The hooks of the latest living installation; do-nothing hooks without one.
  static GameStateHooks& Installed();

  using Installation = Util::HookInstallation<GameStateHooks>;
};
