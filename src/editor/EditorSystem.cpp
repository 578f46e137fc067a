/*
 * Runs the in-game editor from construction to teardown. Initialize builds the windows and marks
 * four of them to be restored; Update then starts a GUI frame and draws the windows, the object
 * list and the questions in a fixed order. Leaving the editor's state hides the windows and
 * records which were open, and coming back opens those again. Edits reach the undo history as
 * events, and a field edit in progress is finished before an undo or redo and dropped when the
 * history is emptied. The static functions work on the single instance, and the registration at
 * the end gives them their script names.
 */
#include "editor/EditorSystem.h"

#include "core/CaughtReports.h"
#include "core/SingleInstance.h"
#include "editor/ArchetypeEditor.h"
#include "editor/ComponentWindow.h"
#include "editor/ConfirmationDialog.h"
#include "editor/DebugWindow.h"
#include "editor/EditorGui.h"
#include "editor/NoticeWindow.h"
#include "editor/ObjectEditor.h"
#include "editor/ParticleEditor.h"
#include "editor/RandomWindow.h"
#include "editor/RoomEditing.h"
#include "editor/RoomEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/SpaceManager.h"
#include "graphics/DebugDraw.h"
#include "graphics/GraphicsEngine.h"
#include "reflection/Registrar.h"

#include <imgui.h>

#include <cstring>

namespace
{
Engine::SingleInstance<EditorSystem> g_Instance;
constexpr const char* kActiveObjectList = "Active Object List";
}

EditorSystem& EditorSystem::Get()
{
  return g_Instance.Get();
}

bool EditorSystem::Exists()
{
  return g_Instance.Exists();
}

// The pointer form of Get, registered for scripts under the name "Get".
EditorSystem* EditorSystem::GetInstance()
{
  return &Get();
}

std::string EditorSystem::QuitQuestionAsked()
{
  const QuitQuestion& question = Get().m_QuitQuestion;
  return question.IsOpen() ? question.GetMessage() : std::string();
}

bool EditorSystem::AnswerQuitQuestion(const std::string& answer)
{
  QuitQuestion& question = Get().m_QuitQuestion;
  if (!question.IsOpen())
    return false;
  // The match is exact, so "save" returns false and leaves the question open, just as an unknown
  // word does.
  if (answer == "Save")
    question.AnswerSave();
  else if (answer == "Discard")
    question.AnswerDiscard();
  else if (answer == "Stay")
    question.AnswerStay();
  else
    return false;
  return true;
}

// GetRoomEditing dereferences its pointer unchecked, so a room editing is made here already and
// not first in Initialize.
EditorSystem::EditorSystem() : m_RoomEditing(std::make_unique<RoomEditing>(*this))
{
  // An undo or redo comes after the edit still in progress.
  m_History.SetBeforeChange([this] { m_FieldEdits.Finish(); });
}
EditorSystem::~EditorSystem()
{
  // The read runner and the reload holder both capture this, so they are taken out before the
  // object goes. Each is skipped when the manager that holds it no longer exists.
  SayReadAgainReports(false);
  if (Engine::ArchetypeManager::Exists())
    Engine::ArchetypeManager::Get().SetReloadHolder(nullptr);
}

const Meta::Data* EditorSystem::GetType() const
{
  return &Meta::TypeOf<EditorSystem>();
}

std::array<EditorWindow*, 7> EditorSystem::Windows() const
{
  // The order also fixes the slots of m_HiddenOpen: the Room Editor, for example, is slot 2.
  // Before Initialize the pointers are null, so callers check each one.
  return {m_DebugWindow.get(),   m_ArchetypeEditor.get(), m_RoomEditor.get(),
          m_ObjectEditor.get(),  m_ComponentWindow.get(), m_RandomWindow.get(),
          m_ParticleEditor.get()};
}

std::array<EditorWindow*, 4> EditorSystem::RestoredWindows() const
{
  return {m_ObjectEditor.get(), m_RoomEditor.get(), m_ArchetypeEditor.get(), m_RandomWindow.get()};
}

void EditorSystem::PlaceWindows()
{
  // The pointers are used unchecked here, so all seven windows must have been created first.
  m_DebugWindow->SetFirstUsePlacement(&EditorLayout::DebugInfo);
  m_ArchetypeEditor->SetFirstUsePlacement(&EditorLayout::Archetype);
  m_RoomEditor->SetFirstUsePlacement(&EditorLayout::RoomEditor);
  m_ObjectEditor->SetFirstUsePlacement(&EditorLayout::ObjectEditor);
  m_ComponentWindow->SetFirstUsePlacement(&EditorLayout::AddComponent);
  m_RandomWindow->SetFirstUsePlacement(&EditorLayout::Random);
  m_ParticleEditor->SetFirstUsePlacement(&EditorLayout::ParticleEditor);
}

void EditorSystem::Initialize()
{
  m_DebugWindow = std::make_unique<DebugWindow>();
  m_ArchetypeEditor = std::make_unique<ArchetypeEditor>();
  m_RoomEditor = std::make_unique<RoomEditor>();
  m_ObjectEditor = std::make_unique<ObjectEditor>();
  m_ComponentWindow = std::make_unique<ComponentWindow>();
  m_RandomWindow = std::make_unique<RandomWindow>();
  m_ParticleEditor = std::make_unique<ParticleEditor>();
  m_RandomWindow->LoadPresets();
  // The old editing's hooks go before the new editing's come.
  m_RoomEditing.reset();
  m_RoomEditing = std::make_unique<RoomEditing>(*this);

  // An archetype whose edits are not saved asks before its file changed
  // on disk is read, as a room does.
  Engine::ArchetypeManager::Get().SetReloadHolder(
    [this](const std::string& name, const std::string& path) {
      m_ReloadQuestion.AskArchetype(name, path);
      return true;
    });

  // Restore copies the remembered state into the open state, so setting it on windows that are
  // still closed makes the first RestoreEditorWindows open these four. The other three keep false.
  for (EditorWindow* window : RestoredWindows())
    window->SetRememberedOpen(true);
  PlaceWindows();

  Graphics::DebugDraw::Get();
  Graphics::DebugDraw::DebugMode(true, "Editor");
}

bool EditorSystem::FirstPlace(const char* title, float displayWidth, float displayHeight,
                              GuiInternals::WindowPlace& place) const
{
  EditorLayout::Placement placement = nullptr;
  // The object list and the notice are not among Windows(), so they are found by their titles.
  if (std::strcmp(title, kActiveObjectList) == 0)
    placement = &EditorLayout::ActiveObjectList;
  if (std::strcmp(title, NoticeWindow::kTitle) == 0)
    placement = &EditorLayout::Notice;
  for (const EditorWindow* window : Windows())
    if (window && window->GetTitle() == title)
      placement = window->GetFirstUsePlacement();
  // Reached with null for an unknown title, and also for one of the editor's windows that was
  // given no placement.
  if (!placement)
    return false;
  const EditorLayout::Place first = placement(displayWidth, displayHeight);
  place = GuiInternals::WindowPlace{first.x, first.y, first.width, first.height};
  return true;
}

void EditorSystem::Update(float dt)
{
  // A window out of view (a layout from a larger display, a smaller game
  // window) goes back to where it first appears.
  const auto firstPlace = [this](const char* title, float width, float height,
                                 GuiInternals::WindowPlace& place) {
    return FirstPlace(title, width, height, place);
  };
  // Without a GUI frame no ImGui window may begin, so everything below, including the end of a
  // field edit, waits for an update that gets one.
  if (!EditorGui::NewFrame(dt, firstPlace))
    return;
  Graphics::GraphicsEngine::SetGuiFrameStarted(true);

  // The text waits while the Room Editor is missing or closed. Clearing it after the handover
  // makes sure it is said once.
  if (!m_FirstOpenNotice.empty() && m_RoomEditor && m_RoomEditor->IsOpen())
  {
    m_RoomEditor->SayNotice(m_FirstOpenNotice);
    m_FirstOpenNotice.clear();
  }
  for (EditorWindow* window : Windows())
    if (window)
      window->DrawFrame();
  if (m_RoomEditor)
    m_RoomEditor->DrawNotice();

  if (m_ActiveObjectList)
  {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const EditorLayout::Place place = EditorLayout::ActiveObjectList(display.x, display.y);
    // FirstUseEver applies only while ImGui has no stored place for the window, so a list the user
    // has moved stays where it was put.
    ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(place.width, place.height), ImGuiCond_FirstUseEver);
    // The close box clears the flag during this call, but the list is still drawn for this frame
    // and End still runs, as every Begin needs its End.
    ImGui::Begin(kActiveObjectList, &m_ActiveObjectList);
    Engine::SpaceManager::Get().DrawObjectList();
    ImGui::End();
  }

  // The questions come after the windows, so one raised while a window draws need not wait for the
  // next frame.
  ConfirmationDialog::Get().Draw();
  m_ReloadQuestion.Draw();
  m_QuitQuestion.Draw();
  // A field left in this frame ends its edit.
  m_FieldEdits.FinishIfLeft();
}

void EditorSystem::RestoreEditorWindows()
{
  for (EditorWindow* window : RestoredWindows())
    if (window)
      window->Restore();
}

void EditorSystem::LeaveEditorState()
{
  if (m_RoomEditing)
    m_RoomEditing->ClearView();
  if (m_ParticleEditor)
    m_ParticleEditor->DropPreview();
  const std::array<EditorWindow*, 7> windows = Windows();
  // Every slot is overwritten, so this must run once per leaving: a second call before
  // ShowHiddenWindows would find the windows closed and record them all as such.
  for (std::size_t i = 0; i < windows.size(); ++i)
    m_HiddenOpen[i] = windows[i] && windows[i]->Hide();
  // The object list takes the slot after the windows, 7 of 0 to 7, which is why the array has one
  // entry more than there are windows.
  m_HiddenOpen[windows.size()] = m_ActiveObjectList;
  m_ActiveObjectList = false;
  // A question about an edit of the editor's is not answered outside it.
  ConfirmationDialog::Get().AnswerNo();
}

void EditorSystem::ShowHiddenWindows()
{
  const std::array<EditorWindow*, 7> windows = Windows();
  // When the state begins for the first time every slot is false, so nothing opens here.
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (windows[i] && m_HiddenOpen[i])
      windows[i]->Unhide();
  // A list switched on while the editor was away stays on, even if it was closed on leaving.
  m_ActiveObjectList = m_ActiveObjectList || m_HiddenOpen[windows.size()];
  // Emptied so that a later call without a new leaving does not reopen windows the user has closed
  // since.
  m_HiddenOpen.fill(false);
}

void EditorSystem::SayReadAgainReports(bool editing)
{
  // The flag is left alone while there is no file watcher, so a later call with the same value can
  // still install the runner.
  if (editing == m_SaysReadAgainReports || !FileWatcher::Exists())
    return;
  m_SaysReadAgainReports = editing;
  if (!editing)
  {
    FileWatcher::Get().SetReadRunner(nullptr);
    return;
  }
  FileWatcher::Get().SetReadRunner(
    [this](const std::string& path, const std::function<void()>& read) {
      // Has to exist before read runs, since it collects the reports made during the reading.
      CaughtReports caught;
      read();
      // What the read found first, the file after it (a long path wraps
      // over lines of its own).
      if (caught.Any() && m_RoomEditor)
        m_RoomEditor->SayNotice(caught.Text() + "\n(The file " + path + " was read again.)");
    });
}

void EditorSystem::SayAtFirstOpen(const std::string& text)
{
  // The line break goes only between texts: "A" and then "B" give "A", a break and "B", with none
  // in front.
  m_FirstOpenNotice += (m_FirstOpenNotice.empty() ? "" : "\n") + text;
}

void EditorSystem::AddEditorEvent(Event* event)
{
  // Anything else sent under an editor event's name (a script's event) is
  // not the history's to own; an event already recorded is not taken twice.
  auto* editorEvent = dynamic_cast<EditorEvent*>(event);
  // The Holds check comes before the unique_ptr is made, because a second owner of the same event
  // would delete it twice.
  if (editorEvent && !m_History.Holds(editorEvent))
    m_History.Add(std::unique_ptr<EditorEvent>(editorEvent));
}

void EditorSystem::ClearEditorEvents()
{
  // Dropped rather than finished, because finishing would record the edit as an undo step.
  m_FieldEdits.Drop();
  m_History.Clear();
}

void EditorSystem::ScriptClearEditorEvents()
{
  Get().ClearEditorEvents();
}

// ---- script functions ------------------------------------------------------------------

void EditorSystem::ToggleWindow(EditorWindow* window)
{
  // Scripts can call this before Initialize has made the windows; the call then does nothing.
  if (window)
    window->Toggle();
}

void EditorSystem::SetWindow(EditorWindow* window, bool open)
{
  if (window)
    window->Set(open);
}

void EditorSystem::ToggleDebugWindow()
{
  ToggleWindow(Get().m_DebugWindow.get());
}

void EditorSystem::ToggleArchetypeWindow()
{
  ToggleWindow(Get().m_ArchetypeEditor.get());
}

void EditorSystem::ToggleRoomEditorWindow()
{
  ToggleWindow(Get().m_RoomEditor.get());
}

void EditorSystem::ToggleObjectEditorWindow()
{
  ToggleWindow(Get().m_ObjectEditor.get());
}

void EditorSystem::ToggleActiveObjectList()
{
  // The list is a plain flag and not an EditorWindow, so it has no remembered state and no OnOpen
  // or OnClose.
  Get().m_ActiveObjectList = !Get().m_ActiveObjectList;
}

void EditorSystem::ToggleRandomWindow()
{
  ToggleWindow(Get().m_RandomWindow.get());
}

void EditorSystem::ToggleParticleWindow()
{
  ToggleWindow(Get().m_ParticleEditor.get());
}

void EditorSystem::SetRoomEditorWindow(bool open)
{
  SetWindow(Get().m_RoomEditor.get(), open);
}

void EditorSystem::SetArchetypeEditorWindow(bool open)
{
  SetWindow(Get().m_ArchetypeEditor.get(), open);
}

void EditorSystem::SetObjectEditorWindow(bool open)
{
  SetWindow(Get().m_ObjectEditor.get(), open);
}

void EditorSystem::SetRandomWindow(bool open)
{
  SetWindow(Get().m_RandomWindow.get(), open);
}

void EditorSystem::SetParticleEditor(bool open)
{
  SetWindow(Get().m_ParticleEditor.get(), open);
}

bool EditorSystem::WindowFocused()
{
  // GetIO needs a current ImGui context, so without one the answer is false.
  return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
}

bool EditorSystem::WidgetFocused()
{
  return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard;
}

template <>
void Meta::Register<EditorSystem>(Meta::Data& record)
{
  Meta::Registrar<EditorSystem> r(
    record, "Editor", Meta::DerivedClassInfoNoCopyConstructor<EditorSystem>::Instance());
  r.ValueHandler();
  r.Category("Editor");
  r.Parent<System>();
  r.AddStaticMethod("ToggleDebugWindow", &EditorSystem::ToggleDebugWindow).SetExpose();
  r.AddStaticMethod("ToggleArchetypeWindow", &EditorSystem::ToggleArchetypeWindow).SetExpose();
  r.AddStaticMethod("ToggleRoomEditorWindow", &EditorSystem::ToggleRoomEditorWindow).SetExpose();
  r.AddStaticMethod("ToggleObjectEditorWindow", &EditorSystem::ToggleObjectEditorWindow).SetExpose();
  r.AddStaticMethod("ToggleActiveObjectList", &EditorSystem::ToggleActiveObjectList).SetExpose();
  r.AddStaticMethod("ToggleRandomWindow", &EditorSystem::ToggleRandomWindow).SetExpose();
  r.AddStaticMethod("ToggleParticleWindow", &EditorSystem::ToggleParticleWindow).SetExpose();
  r.AddStaticMethod("SetRoomEditorWindow", &EditorSystem::SetRoomEditorWindow).SetExpose();
  r.AddStaticMethod("SetArchetypeEditorWindow", &EditorSystem::SetArchetypeEditorWindow).SetExpose();
  r.AddStaticMethod("SetObjectEditorWindow", &EditorSystem::SetObjectEditorWindow).SetExpose();
  r.AddStaticMethod("SetRandomWindow", &EditorSystem::SetRandomWindow).SetExpose();
  r.AddStaticMethod("SetParticleEditor", &EditorSystem::SetParticleEditor).SetExpose();
  r.AddStaticMethod("WindowFocused", &EditorSystem::WindowFocused).SetExpose();
  r.AddStaticMethod("WidgetFocused", &EditorSystem::WidgetFocused).SetExpose();
  // Methods added with AddMethod need an editor object, which scripts obtain through the static
  // "Get" below.
  r.AddMethod("GetRoomEditor", &EditorSystem::GetRoomEditor).SetExpose();
  r.AddMethod("GetObjectEditor", &EditorSystem::GetObjectEditor).SetExpose();
  r.AddMethod("RestoreEditorWindows", &EditorSystem::RestoreEditorWindows).SetExpose();
  // A comment is given before the method it describes, so the two lines have to stay together.
  r.Comment("Deletes the undo and redo history of the editor.");
  r.AddMethod("ClearEditorEvents", &EditorSystem::ClearEditorEvents).SetExpose();
  // The same on the class (Editor.ClearEditorEvents()), as scripts have called it.
  r.Comment("Deletes the undo and redo history of the editor.");
  r.AddStaticMethod("ClearEditorEvents", &EditorSystem::ScriptClearEditorEvents).SetExpose();
  r.AddStaticMethod("Get", &EditorSystem::GetInstance).SetExpose();
  r.Comment("The text of the question asked before the game ends while edits are unsaved; "
            "empty while it is not asked.");
  r.AddStaticMethod("QuitQuestionAsked", &EditorSystem::QuitQuestionAsked).SetExpose();
  r.Comment("Answers the question asked before the game ends: \"Save\", \"Discard\" or "
            "\"Stay\".");
  r.AddStaticMethod("AnswerQuitQuestion", &EditorSystem::AnswerQuitQuestion).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
