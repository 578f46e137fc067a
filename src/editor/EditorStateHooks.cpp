/*
 * Passes the game-state hooks on to the editor system, acting on a state's begin or end only when
 * its name is the editor's; the quit hooks answer whatever the state.
 */
#include "editor/EditorStateHooks.h"

#include "editor/EditorQuestion.h"
#include "editor/EditorSystem.h"
#include "engine/GameState.h"

namespace
{
bool IsEditorState(const GameState& state)
{
  return state.GetName() == GameStateHooks::kEditorState;
}
}

void EditorStateHooks::StateBegins(GameState& state)
{
  if (IsEditorState(state))
  {
    m_Editor.ShowHiddenWindows();
    m_Editor.SayReadAgainReports(true);
  }
}

void EditorStateHooks::StateEnds(GameState& state)
{
  if (IsEditorState(state))
  {
    // The reports are switched back before the windows go.
    m_Editor.SayReadAgainReports(false);
    m_Editor.LeaveEditorState();
  }
}

bool EditorStateHooks::MayQuit(bool canWait)
{
  return m_Editor.GetQuitQuestion().MayQuit(canWait);
}

bool EditorStateHooks::CanAskBeforeQuit() const
{
  return EditorQuestion::CanAsk();
}
