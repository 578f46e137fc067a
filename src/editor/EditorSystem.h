#pragma once
#include "editor/EditorHistory.h"
#include "engine/System.h"

// The in-game editor: its windows, drawn inside the GUI frame, and the undo
// history of its edits.
class EditorSystem : public System
{
public:
  static EditorSystem& Get();
  static bool Exists();

  // No windows, an empty undo history at position -1.
  EditorSystem() = default;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // The undo history's cursor (-1 when no edit is applied).
  int GetHistoryPosition() const { return m_History.GetCursor(); }
  EditorHistory& GetHistory() { return m_History; }

  // Records an editor event sent on the engine manager's dispatcher; the
  // history owns it from here on.  Every editor event class connects this
  // handler to its name.
  void AddEditorEvent(Event* event);
  // Deletes every recorded event (a new current room; scripts).
  void ClearEditorEvents();
  // The script form of ClearEditorEvents, on the class.
  static void ScriptClearEditorEvents();

private:
  EditorHistory m_History;
};
