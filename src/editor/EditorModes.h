#pragma once

// The modes of the room editor: held by the editing of the room in the level
// (RoomEditing), shown and set in the Room Editor window.

// What a click in the level edits.
enum class EditorMode : int
{
  Floor = 0,
  Object = 1,
  Zones = 2,
};

// The object tool.
enum class ObjectMode : int
{
  Translate = 0,
  Rotate = 1,
  Scale = 2,
  Select = 3,
  TriggerSelect = 4,
  TriggerCreate = 5,
};

// The floor brush: the tile value it paints.
enum class FloorMode : int
{
  Floor = 0,
  Pit = 1,
  InvisibleFloor = 2,
  Wall = 3,
};

// Companions of the three enumerations in the type registry.
struct EnumRegisterEditorMode
{
};
struct EnumRegisterObjectMode
{
};
struct EnumRegisterFloorMode
{
};
