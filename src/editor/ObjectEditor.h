#pragma once
#include "core/ObjectLife.h"
#include "editor/EditorWindow.h"
#include "engine/ComponentPanel.h"
#include "engine/GameObjectHandle.h"

class GameObject;

// What the Object Editor shows: nothing, an archetype, or an object of the
// current room (a prototype, not one of the level's previews).
using ObjectType = Engine::ComponentPanelHooks::ObjectType;

// The "Object Editor" window: one object, either an archetype or an object
// of the current room, with the editor panel of each of its components and
// the button that opens "Add Component".  An archetype is kept by its id and
// found again whenever it is needed, so a reloaded or deleted archetype
// leaves nothing dangling; any other object is kept by its handle, so one
// that is deleted while it is shown is shown no more.  A room's object is
// shown only while its room is the current one, the room on screen: once
// another room is current (or its room was read again) the window shows
// nothing, so that no edit reaches a room the user does not see.
class ObjectEditor : public EditorWindow
{
public:
  ObjectEditor();

  void Draw() override;
  const Meta::Data* GetType() const override;

  // Shows the object as the type; the "Add Component" window closes (and
  // remembers that it was open).
  void SetCurrentObject(GameObject* object, ObjectType type);
  // The object shown; null when none is, or when it is gone or belongs to a
  // room that is not the current one.
  GameObject* GetCurrentObject() const;
  // Shows nothing when a room object is shown; true when one was.
  bool DropInstance();
  // What is shown: None while GetCurrentObject finds nothing.
  ObjectType GetObjectType() const;
  // Copies the shown object's graphics components onto the level's preview
  // of the room object that the Room Editor selected (when there is one).
  void UpdateCurrentObjectGraphics();

  // The shown name of a type: "None", "Archetype" or "Object Instance".
  static const char* TypeName(ObjectType type);

private:
  // Shows the archetype of the shown room object and selects it in the
  // Archetype window.
  void GoToArchetype(const GameObject& object);

  GameObjectHandle m_Object;
  // The room whose object is shown (empty for an object of no room).
  Util::LifeHandle m_Room;
  // The shown archetype's id (0 unless an archetype is shown).
  unsigned m_ArchetypeId = 0;
  ObjectType m_Type = ObjectType::None;
};
