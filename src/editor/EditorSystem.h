#pragma once
#include "editor/EditorHistory.h"
#include "editor/EditorHooks.h"
#include "editor/EditorStateHooks.h"
#include "editor/FieldEditRecorder.h"
#include "editor/QuitQuestion.h"
#include "editor/ReloadQuestion.h"
#include "editor/UnsavedEdits.h"
#include "engine/System.h"
#include "input/GuiInternals.h"

#include <array>
#include <memory>

class ArchetypeEditor;
class ComponentWindow;
class DebugWindow;
class EditorWindow;
class ObjectEditor;
class ParticleEditor;
class RandomWindow;
class RoomEditing;
class RoomEditor;

// The in-game editor: its windows, drawn inside the GUI frame that its update
// starts each frame, the "Active Object List", the confirmation dialog, the
// undo history of its edits and the editing of the current room.  For its
// lifetime it lends the component panel its hooks (EditorHooks), and its room
// editing is the room manager's editor hooks.  Scripts reach it as the class
// "Editor".
class EditorSystem : public System
{
public:
  static EditorSystem& Get();
  static bool Exists();

  // No windows (they come with Initialize), an empty undo history at
  // position -1, the room editing in its first modes.
  EditorSystem();
  ~EditorSystem() override;

  // Starts the GUI frame (which the renderer draws and ends in this engine
  // frame), then draws the open windows, the object list and the dialog.
  void Update(float dt) override;
  // Creates the seven windows, all closed, and the room editing afresh; the
  // first RestoreEditorWindows opens the Object Editor, Room Editor,
  // Archetype and Random windows.  Switches the debug-drawing channel
  // "Editor" on.
  void Initialize() override;
  const Meta::Data* GetType() const override;

  DebugWindow* GetDebugWindow() const { return m_DebugWindow.get(); }
  ArchetypeEditor* GetArchetypeEditor() const { return m_ArchetypeEditor.get(); }
  RoomEditor* GetRoomEditor() const { return m_RoomEditor.get(); }
  ObjectEditor* GetObjectEditor() const { return m_ObjectEditor.get(); }
  ComponentWindow* GetComponentWindow() const { return m_ComponentWindow.get(); }
  RandomWindow* GetRandomWindow() const { return m_RandomWindow.get(); }
  ParticleEditor* GetParticleEditor() const { return m_ParticleEditor.get(); }
  RoomEditing& GetRoomEditing() const { return *m_RoomEditing; }

  // For the Object Editor, Room Editor, Archetype and Random windows: each
  // takes back the state it remembered (and is told when that opens it).
  void RestoreEditorWindows();
  bool IsActiveObjectListShown() const { return m_ActiveObjectList; }

  // The editor's game state ended: the room editing's view and the Particle
  // Editor's preview leave the level, every window hides (the "Active Object
  // List" too), remembering whether it was open, and a pending "Are you
  // sure?" is answered "No".
  void LeaveEditorState();
  // The windows that LeaveEditorState hid open again.
  void ShowHiddenWindows();
  // While the editor edits (its game state runs), a data file changed on
  // disk and read again reports to the log and to the Room Editor's
  // notice, instead of asking in a box whose Abort would lose what was not
  // saved (FileWatcher::SetReadRunner).
  void SayReadAgainReports(bool editing);
  // Said in the Room Editor's notice once it is open (what the start did
  // to a data file whose save or change was cut short), as well as in the
  // log.
  void SayAtFirstOpen(const std::string& text);

  // The question asked before the game ends while rooms hold unsaved changes.
  QuitQuestion& GetQuitQuestion() { return m_QuitQuestion; }
  // The question asked when the file of a room with unsaved changes changes
  // on disk.
  ReloadQuestion& GetReloadQuestion() { return m_ReloadQuestion; }

  // The script functions on the class: toggles and setters of the windows
  // (nothing before the windows exist), and what the GUI wants of the input.
  static void ToggleDebugWindow();
  static void ToggleArchetypeWindow();
  static void ToggleRoomEditorWindow();
  static void ToggleObjectEditorWindow();
  static void ToggleActiveObjectList();
  static void ToggleRandomWindow();
  static void ToggleParticleWindow();
  static void SetRoomEditorWindow(bool open);
  static void SetArchetypeEditorWindow(bool open);
  static void SetObjectEditorWindow(bool open);
  static void SetRandomWindow(bool open);
  static void SetParticleEditor(bool open);
  // True while the GUI wants the mouse (a window is under it or a widget is
  // in use) or the keyboard (a field is being edited).
  static bool WindowFocused();
  static bool WidgetFocused();
  static EditorSystem* GetInstance();
  // The quit question as scripts see it: its text while it is asked, else
  // empty; and an answer given as its buttons give it ("Save", "Discard",
  // "Stay"), true when the question was asked and the answer is one of them.
  static std::string QuitQuestionAsked();
  static bool AnswerQuitQuestion(const std::string& answer);

  // The undo history's cursor (-1 when no edit is applied).
  int GetHistoryPosition() const { return m_History.GetCursor(); }
  EditorHistory& GetHistory() { return m_History; }

  // The value edit of the component panel still in progress, recorded as
  // one undo step when its field is left.
  FieldEditRecorder& GetFieldEdits() { return m_FieldEdits; }

  // Records an editor event sent on the engine manager's dispatcher; the
  // history owns it from here on.  Every editor event class connects this
  // handler to its name.
  void AddEditorEvent(Event* event);
  // Deletes every recorded event and the edit in progress (a new current
  // room; scripts).
  void ClearEditorEvents();
  // The script form of ClearEditorEvents, on the class.
  static void ScriptClearEditorEvents();

private:
  // The seven windows in their order of creation and drawing.
  std::array<EditorWindow*, 7> Windows() const;
  // The windows that RestoreEditorWindows brings back, in its order.
  std::array<EditorWindow*, 4> RestoredWindows() const;
  // Gives each window its place on a first run (EditorLayout).
  void PlaceWindows();
  // The place where the GUI window of the title first appears in a display
  // of the size; false for a window the editor does not place.
  bool FirstPlace(const char* title, float displayWidth, float displayHeight,
                  GuiInternals::WindowPlace& place) const;
  static void ToggleWindow(EditorWindow* window);
  static void SetWindow(EditorWindow* window, bool open);

  // What SayAtFirstOpen keeps until the Room Editor is open.
  std::string m_FirstOpenNotice;
  std::unique_ptr<DebugWindow> m_DebugWindow;
  std::unique_ptr<ArchetypeEditor> m_ArchetypeEditor;
  std::unique_ptr<RoomEditor> m_RoomEditor;
  std::unique_ptr<ObjectEditor> m_ObjectEditor;
  std::unique_ptr<ComponentWindow> m_ComponentWindow;
  std::unique_ptr<RandomWindow> m_RandomWindow;
  std::unique_ptr<ParticleEditor> m_ParticleEditor;
  bool m_ActiveObjectList = false;
  // Which windows (in their order, then the "Active Object List") were open
  // when the editor's state ended.
  std::array<bool, 8> m_HiddenOpen{};
  EditorHistory m_History;
  FieldEditRecorder m_FieldEdits;
  QuitQuestion m_QuitQuestion;
  ReloadQuestion m_ReloadQuestion;
  // What a report's Abort asks before it ends the game.
  UnsavedEdits::EndQuestion m_EndQuestion;
  // Whether the file watcher's readings run through the editor.
  bool m_SaysReadAgainReports = false;
  std::unique_ptr<RoomEditing> m_RoomEditing;
  // Last, so that the hooks are taken out before anything else ends.
  EditorHooks m_Hooks{*this};
  EditorStateHooks m_StateHooks{*this};
};
