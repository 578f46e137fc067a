#pragma once
#include "core/HookInstallation.h"
#include "engine/GameObject.h"

#include <limits>
#include <string>
#include <vector>

// What the rooms library asks of the in-game editor, which edits the current
// room from above it in the library order: what the room manager tells the
// editor when rooms are read or made current, and the editor's part of the
// room manager's script functions (the editor's view of the current room:
// its previews, selection and focus, and one frame of editing).
//
// The hooks asked are those of the latest installation that still lives
// (Installed); without one they do nothing, so the game runs without the
// editor.  The editor installs its own for the lifetime of its room editing.
class RoomEditorHooks
{
public:
  // The object index of no preview.
  static constexpr unsigned kNoIndex = std::numeric_limits<unsigned>::max();

  RoomEditorHooks() = default;
  RoomEditorHooks(const RoomEditorHooks&) = delete;
  RoomEditorHooks& operator=(const RoomEditorHooks&) = delete;
  virtual ~RoomEditorHooks() = default;

  // ---- what the room manager tells the editor ----

  // Another room was made current: the recorded edits belong to a room that
  // is no longer on screen, so the undo history ends.  Pointing the room
  // editor at the current room ends it too (and so does reading the current
  // room again: CurrentRoomReadAgain).
  virtual void ClearHistory() {}
  // A room file is about to be read or another room made current: the Object
  // Editor stops showing a room object (the focus ends with it) and the
  // selection ends.
  virtual void ReleaseFocus() {}
  // The current room was read again from its file and replaced by the room
  // read: the recorded edits were made on the room as it was, so the undo
  // history ends, and a view of the room that the editor shows shows the
  // room read (the objects made for the room read before go).
  virtual void CurrentRoomReadAgain() {}
  // An archetype changed (read again, or saved from the editor) and the
  // rooms' objects made from it followed it (diffs = after.Diff(before)):
  // the editor's view of the current room follows too, its previews showing
  // their prototypes as they are now.
  virtual void FollowArchetype(const std::vector<GameObject::ComponentDiff>& diffs,
                               const GameObject& before, const GameObject& after)
  {
    static_cast<void>(diffs);
    static_cast<void>(before);
    static_cast<void>(after);
  }
  // Objects that the current room kept of an archetype that was gone took
  // it (an archetype of their name came): in their places in the room's
  // list, or (`entered`) objects the room had kept aside, read while it was
  // gone, entered the list.  A view of the room shows it as it is now.
  virtual void KeptObjectsTookArchetype(const std::string& name, bool entered)
  {
    static_cast<void>(name);
    static_cast<void>(entered);
  }
  // The room of the name is current at the index of the catalogue's list.
  virtual void ShowRoom(const std::string& name, int index)
  {
    static_cast<void>(name);
    static_cast<void>(index);
  }

  // The file of a room that holds changes not saved to it changed on disk.
  // True when the editor takes the load over (it asks whether to keep the
  // changes or load the file, and keeps them when no one can be asked);
  // false lets the room manager load the file now.
  virtual bool HoldReload(const std::string& name, const std::string& path)
  {
    static_cast<void>(name);
    static_cast<void>(path);
    return false;
  }

  // ---- the room manager's script functions of the same names ----

  virtual void CreateCurrentEditableRoom() {}
  virtual void UpdateCurrentRoom() {}
  virtual void ClearEditorObjects() {}
  virtual void LoadRoomEditor() {}
  virtual unsigned GetObjectIndex(GameObject* preview) const
  {
    static_cast<void>(preview);
    return kNoIndex;
  }
  virtual GameObject* GetEditorObject(unsigned index) const
  {
    static_cast<void>(index);
    return nullptr;
  }
  virtual void SetFocusedObject(GameObject* object, unsigned index)
  {
    static_cast<void>(object);
    static_cast<void>(index);
  }
  virtual void AddSelectedObject(GameObject* object, unsigned index)
  {
    static_cast<void>(object);
    static_cast<void>(index);
  }
  virtual void UnselectObjects() {}

  // The hooks of the latest living installation; do-nothing hooks without one.
  static RoomEditorHooks& Installed();

  // Installs the hooks for the lifetime of the installation: while it lives
  // they are the ones asked (unless a later installation lives too); when it
  // ends they are taken out again, and the hooks installed before them are
  // asked.
  using Installation = Util::HookInstallation<RoomEditorHooks>;
};
