#include "editor/EditorHistory.h"

#include "input/RawInput.h"

#include <algorithm>

namespace
{
// Virtual-key codes of the keys the history reads.
constexpr int kKeyControl = 0x11;
constexpr int kKeyY = 0x59;
constexpr int kKeyZ = 0x5A;

bool Triggered(const RawInput& input, int code)
{
  return input.IsDown(code) && !input.WasDown(code);
}
}

void EditorHistory::Add(std::unique_ptr<EditorEvent> event)
{
  if (!event)
    return;
  m_Events.resize(static_cast<std::size_t>(m_Cursor + 1));
  m_Events.push_back(std::move(event));
  ++m_Cursor;
}

bool EditorHistory::Undo()
{
  // An edit in progress is recorded first: it is the one undone then.
  if (m_BeforeChange)
    m_BeforeChange();
  if (m_Cursor < 0)
    return false;
  m_Events[static_cast<std::size_t>(m_Cursor)]->Undo();
  // An undo that emptied the history (a room change) leaves the cursor at -1.
  m_Cursor = std::min(m_Cursor - 1, static_cast<int>(m_Events.size()) - 1);
  return true;
}

bool EditorHistory::Redo()
{
  // An edit in progress is recorded first: it drops the undone events.
  if (m_BeforeChange)
    m_BeforeChange();
  if (m_Cursor + 1 >= static_cast<int>(m_Events.size()))
    return false;
  ++m_Cursor;
  m_Events[static_cast<std::size_t>(m_Cursor)]->Redo();
  m_Cursor = std::min(m_Cursor, static_cast<int>(m_Events.size()) - 1);
  return true;
}

void EditorHistory::Clear()
{
  // Moved out first: an event's destructor never sees a half-emptied list.
  std::vector<std::unique_ptr<EditorEvent>> events = std::move(m_Events);
  m_Events.clear();
  m_Cursor = -1;
}

void EditorHistory::ApplyUndoRedoKeys(const RawInput& input)
{
  if (!input.IsDown(kKeyControl))
    return;
  if (Triggered(input, kKeyZ))
    Undo();
  else if (Triggered(input, kKeyY))
    Redo();
}

bool EditorHistory::Holds(const EditorEvent* event) const
{
  return std::any_of(
    m_Events.begin(), m_Events.end(),
    [event](const std::unique_ptr<EditorEvent>& held) { return held.get() == event; });
}
