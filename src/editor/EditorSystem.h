#pragma once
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

  int GetHistoryPosition() const { return m_HistoryPosition; }

private:
  int m_HistoryPosition = -1;
};
