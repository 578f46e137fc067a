/*
 * Carries undoable edits from the code that made them to the editor's history. Send and Broadcast
 * differ only in how the event is dispatched; both go through HandOver, which settles who owns it
 * afterwards. An event class is recorded only once its name has been connected.
 */
#include "editor/EditorEvent.h"

#include "editor/EditorSystem.h"
#include "engine/Manager.h"
#include "engine/TypeRecord.h"
#include "reflection/Registrar.h"

namespace
{
// Hands the event to the dispatcher; whatever the history did not take (no
// editor system, nobody connected) is deleted here rather than leaked.
template <class SendFunction>
void HandOver(std::unique_ptr<EditorEvent> event, SendFunction send)
{
  if (!event)
    return;
  // Ownership is given up before sending, because the history may take the raw pointer during the
  // call. Afterwards the event belongs either to the history or to this function, which deletes
  // it.
  EditorEvent* sent = event.release();
  send(sent);
  if (!EditorSystem::Exists() || !EditorSystem::Get().GetHistory().Holds(sent))
    delete sent;
}
}

void EditorEvent::Send(std::unique_ptr<EditorEvent> event)
{
  HandOver(std::move(event), [](EditorEvent* sent) {
    Engine::Manager::Get().GetEventManager().SendEvent(Engine::TypeName(sent->GetType()), sent);
  });
}

void EditorEvent::Broadcast(std::unique_ptr<EditorEvent> event)
{
  HandOver(std::move(event),
           [](EditorEvent* sent) { Engine::Manager::Get().BroadcastEventByType(sent); });
}

void EditorEvent::ConnectToHistory(const std::string& eventName)
{
  Engine::Manager::Get().GetEventManager().Connect(&EditorSystem::Get(),
                                                   &EditorSystem::AddEditorEvent, eventName);
}

template <>
void Meta::Register<EditorEvent>(Meta::Data& record)
{
  Meta::Registrar<EditorEvent> r(record, "EditorEvent", Meta::NoConstructors<EditorEvent>());
  r.ValueHandler();
  r.Description("Base of the editor's undoable edits.");
  r.Parent<Event>();
  r.HandOver(Meta::OrderKey::Default);
}
