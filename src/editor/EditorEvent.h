#pragma once
#include "engine/Event.h"

#include <memory>
#include <string>

// One undoable edit of the in-game editor.  The code that makes an edit
// applies it and hands an event describing it to the editor system's
// history, which then owns it, in one of two ways: the editor's windows and
// the component panel send it on the engine manager's dispatcher (Send,
// Broadcast), where the history, connected under the event's name, takes
// it; the editing of the current room (its frame and its panels) adds its
// edits to the history directly (RoomEditing::Record).  Ctrl+Z reverts the
// last applied event, Ctrl+Y applies the last reverted one again.  An event
// never holds pointers into objects that the editor rebuilds: it finds them
// again by index or id.
class EditorEvent : public Event
{
public:
  EditorEvent() = default;
  EditorEvent(const EditorEvent&) = delete;
  EditorEvent& operator=(const EditorEvent&) = delete;

  // Applies the described edit again.
  virtual void Redo() = 0;
  // Reverts the described edit.
  virtual void Undo() = 0;

  // Sends the event under its type name on the engine manager's dispatcher
  // only (Engine::EventManager::SendEvent), where the history takes it.
  static void Send(std::unique_ptr<EditorEvent> event);
  // Sends it to the engine manager and every space that is not paused
  // (Engine::Manager::BroadcastEventByType); the history takes it.
  static void Broadcast(std::unique_ptr<EditorEvent> event);

  // Records every event sent under the name in the editor system's history:
  // each event class calls this from its registration.
  static void ConnectToHistory(const std::string& eventName);
};
