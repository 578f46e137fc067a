/*
 * Applies and takes back two kinds of floor change, a brush stroke's tile deltas and a change of
 * the floor's size. Redo and Undo share one Apply per event, called with a sign of 1 or -1, so an
 * event stores only the difference and acts on whatever room the editor holds when it runs. The
 * registrations at the end connect each event's type name to the history.
 */
#include "editor/FloorEvents.h"

#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "reflection/Registrar.h"

EditFloorEvent::EditFloorEvent(int originColumn, int originRow,
                               std::vector<std::vector<int>> deltas)
  : m_OriginColumn(originColumn), m_OriginRow(originRow), m_Deltas(std::move(deltas))
{
}

const Meta::Data* EditFloorEvent::GetType() const
{
  return &Meta::TypeOf<EditFloorEvent>();
}

void EditFloorEvent::Apply(int sign) const
{
  RoomEditing& editing = EditorSystem::Get().GetRoomEditing();
  // The deltas are relative: a tile painted from 3 to 5 holds 2, and undo subtracts 2 from the
  // present tile, which gives 3 only if the floor is as the stroke left it.
  editing.ApplyFloorDeltas(m_OriginColumn, m_OriginRow, m_Deltas, sign);
  // Floor mode recoloured its boxes tile by tile; the other modes show the
  // built walls, which are built again.
  const EditorMode mode = editing.GetEditorMode();
  if (mode == EditorMode::Object || mode == EditorMode::Zones)
    editing.CreateEditableRoom(false);
}

FloorSizeEvent::FloorSizeEvent(int left, int right, int top, int bottom)
  : m_Left(left), m_Right(right), m_Top(top), m_Bottom(bottom)
{
}

const Meta::Data* FloorSizeEvent::GetType() const
{
  return &Meta::TypeOf<FloorSizeEvent>();
}

void FloorSizeEvent::Apply(int sign) const
{
  // Two lines added on the left are m_Left = 2, so undo passes -2 and takes them off.
  EditorSystem::Get().GetRoomEditing().ResizeFloor(sign * m_Left, sign * m_Right, sign * m_Top,
                                                   sign * m_Bottom);
}

template <>
void Meta::Register<EditFloorEvent>(Meta::Data& record)
{
  Meta::Registrar<EditFloorEvent> r(record, "EditFloorEvent",
                                    Meta::NoConstructors<EditFloorEvent>());
  r.ValueHandler();
  r.Description("Undo record of a floor brush stroke.");
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}

template <>
void Meta::Register<FloorSizeEvent>(Meta::Data& record)
{
  Meta::Registrar<FloorSizeEvent> r(record, "FloorSizeEvent",
                                    Meta::NoConstructors<FloorSizeEvent>());
  r.ValueHandler();
  r.Description("Undo record of a room floor grown or shrunk at its sides.");
  r.Parent<EditorEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}
