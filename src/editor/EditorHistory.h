#pragma once
#include "editor/EditorEvent.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class RawInput;

// The editor's undo and redo history: the recorded events, oldest first, and
// the cursor, the index of the last applied event (-1 when none is).  Events
// 0 to cursor are applied, the ones after it are undone and can be redone.
// There is no limit and no merging of events.
class EditorHistory
{
public:
  EditorHistory() = default;
  EditorHistory(const EditorHistory&) = delete;
  EditorHistory& operator=(const EditorHistory&) = delete;

  // Drops the undone events, appends the event and points the cursor at it.
  // Recording never applies the event.
  void Add(std::unique_ptr<EditorEvent> event);
  // Undoes the event at the cursor and moves the cursor back; false (and
  // nothing changes) when no event is applied.
  bool Undo();
  // Moves the cursor forward and redoes the event there; false when no
  // event is undone.
  bool Redo();
  // Deletes every event; the cursor becomes -1.
  void Clear();
  // Runs before each undo and redo that has an event to apply (an edit still
  // in progress is recorded first).
  void SetBeforeChange(std::function<void()> beforeChange)
  {
    m_BeforeChange = std::move(beforeChange);
  }

  // The undo and redo keys, read from the raw keyboard state once a frame
  // while a room is edited: with Ctrl down, a Z that went down this frame
  // undoes one event (Y is then not looked at); otherwise a Y that went
  // down this frame redoes one.  Holding the keys does not repeat.
  void ApplyUndoRedoKeys(const RawInput& input);

  int GetCursor() const { return m_Cursor; }
  std::size_t GetSize() const { return m_Events.size(); }
  const EditorEvent* GetEvent(std::size_t index) const { return m_Events[index].get(); }
  bool Holds(const EditorEvent* event) const;

private:
  std::vector<std::unique_ptr<EditorEvent>> m_Events;
  int m_Cursor = -1;
  std::function<void()> m_BeforeChange;
};
