#include "editor/EditorSystem.h"

#include "core/SingleInstance.h"
#include "reflection/Registrar.h"

namespace
{
Engine::SingleInstance<EditorSystem> g_Instance;
}

EditorSystem& EditorSystem::Get()
{
  return g_Instance.Get();
}

bool EditorSystem::Exists()
{
  return g_Instance.Exists();
}

const Meta::Data* EditorSystem::GetType() const
{
  return &Meta::TypeOf<EditorSystem>();
}

void EditorSystem::Update(float) {}

void EditorSystem::AddEditorEvent(Event* event)
{
  // Anything else sent under an editor event's name (a script's event) is
  // not the history's to own; an event already recorded is not taken twice.
  auto* editorEvent = dynamic_cast<EditorEvent*>(event);
  if (editorEvent && !m_History.Holds(editorEvent))
    m_History.Add(std::unique_ptr<EditorEvent>(editorEvent));
}

void EditorSystem::ClearEditorEvents()
{
  m_History.Clear();
}

void EditorSystem::ScriptClearEditorEvents()
{
  Get().ClearEditorEvents();
}

template <>
void Meta::Register<EditorSystem>(Meta::Data& record)
{
  Meta::Registrar<EditorSystem> r(
    record, "Editor", Meta::DerivedClassInfoNoCopyConstructor<EditorSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.Comment("Deletes the undo and redo history of the editor.");
  r.AddStaticMethod("ClearEditorEvents", &EditorSystem::ScriptClearEditorEvents).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
