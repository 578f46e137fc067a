#pragma once
#include "editor/EditorModes.h"
#include "editor/EditorWindow.h"
#include "editor/NameFault.h"
#include "editor/NoticeWindow.h"

#include <string>
#include <vector>

class GameObject;
class RoomEditing;

// The "Room Editor" window: loads, renames, copies, deletes, creates,
// reloads and saves the rooms of the catalogue (asking first where files or
// the catalogue change), starts playing the edited room in a chosen biome,
// and shows and sets the modes of the editing of the room in the level
// (RoomEditing) above its panels.  It also keeps the selected object of the
// room, which the Object Editor shows.
class RoomEditor : public EditorWindow
{
public:
  RoomEditor();

  void Draw() override;
  // A notice read is gone with the window.
  void OnClose() override;
  const Meta::Data* GetType() const override;

  // The room editing's modes.
  EditorMode GetEditorMode() const;
  // A different mode rebuilds the editor view (previews stay); the same
  // mode changes nothing.
  void SetEditorMode(const EditorMode& mode);
  ObjectMode GetObjectMode() const;
  void SetObjectMode(const ObjectMode& mode);

  int GetObjectIndex() const { return m_ObjectIndex; }
  // Selects the current room's object of the index: the Object Editor shows
  // it as an object instance, or nothing for an index without an object.
  void SetObjectIndex(unsigned index);
  // Copies the look of a changed object of the current room onto its
  // preview in the level; nothing for other objects.
  void UpdateGraphicsObject(GameObject* prototype);

  // The "Name" field and the chosen entry of the "Rooms" list.
  void ShowRoom(const std::string& name, int index);
  const std::string& GetRoomNameField() const { return m_RoomName; }
  int GetRoomIndex() const { return m_RoomIndex; }
  int GetBiomeIndex() const { return m_BiomeIndex; }
  void SetBiomeIndex(int index) { m_BiomeIndex = index; }
  bool GetShowLines() const { return m_ShowLines; }

  // Why the name in the "Name" field was refused, shown under the buttons that take it; empty
  // when nothing is shown.
  const std::string& GetNameFault() const { return m_NameFault.Reason(); }
  // Says in the window's notice (NoticeWindow, beside the window) what a
  // person must know of what befell the data files and the rooms without
  // an action of theirs: what the start did to files cut short, what a
  // file read again reported, why an undo history ended.
  void SayNotice(const std::string& text);
  // What the notice says; empty while it is closed.
  std::string GetNotice() const { return m_Notice.Text(); }
  NoticeWindow& GetNoticeWindow() { return m_Notice; }
  // Draws the notice for this frame while the window is open.
  void DrawNotice();
  // Why the last "Save" left the room's file as it was (its ERROR, logged
  // and said under the buttons instead of asked in a box); empty when
  // nothing is shown.
  const std::string& GetSaveFault() const { return m_SaveFault.Reason(); }

  // The buttons of the window, as pressed (for scripts and tests driving it
  // without the GUI).  Those that change files or the catalogue ask first;
  // those that give a room a name refuse a name refused by the name rule or
  // taken before they ask, saying why under their buttons.
  void LoadRoom();
  void RenameRoom();
  void CopyRoom();
  void DeleteRoom();
  void NewRoom();
  void ReloadRoom();
  void SaveRoom();
  void PlayLevel();

  // Set by "Play Level", never cleared by the window: the scripts' request
  // to play the edited room.
  bool m_PlayLevel = false;

private:
  // The catalogue's room names, and the biome list ("Random" first).
  void RebuildRoomNames();
  void RebuildBiomeNames();
  // The position of the name among the room names; -1 when absent.
  int RoomPosition(const std::string& name) const;
  // Draws the room file buttons and the biome and play controls.
  void DrawRoomControls();
  void DrawPlayControls();
  void DrawModes();

  std::vector<const char*> m_RoomNames;
  std::vector<const char*> m_BiomeNames;
  int m_RoomIndex = 0;
  std::string m_RoomName;
  int m_ObjectIndex = 0;
  int m_BiomeIndex = 0;
  bool m_ShowLines = true;
  NameFault m_NameFault;
  // Kept with the room's name, as a refused name is with the field's text:
  // it goes when another room is current, or when a save goes through.
  NameFault m_SaveFault;
  // What befell the files and rooms, said beside the window until read.
  NoticeWindow m_Notice;
};
