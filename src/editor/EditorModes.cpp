/*
 * Registers the three editor mode enumerations with the reflection system, each under its
 * companion struct and with a list of qualified names and integer values. The numbers are written
 * out here rather than taken from the enumerators, so a mode added or renumbered in EditorModes.h
 * has to be changed here too for both to agree.
 */
#include "editor/EditorModes.h"

#include "reflection/EnumRegistration.h"

template <>
void Meta::Register<EnumRegisterEditorMode>(Meta::Data& record)
{
  Meta::RegisterEnumeration<EditorMode, EnumRegisterEditorMode>(
    record, "EditorMode",
    {{"EditorMode::Floor", 0}, {"EditorMode::Object", 1}, {"EditorMode::Zones", 2}});
}

template <>
void Meta::Register<EnumRegisterObjectMode>(Meta::Data& record)
{
  Meta::RegisterEnumeration<ObjectMode, EnumRegisterObjectMode>(record, "ObjectMode",
                                                                {{"ObjectMode::Translate", 0},
                                                                 {"ObjectMode::Rotate", 1},
                                                                 {"ObjectMode::Scale", 2},
                                                                 {"ObjectMode::Select", 3},
                                                                 {"ObjectMode::TriggerSelect", 4},
                                                                 {"ObjectMode::TriggerCreate", 5}});
}

template <>
void Meta::Register<EnumRegisterFloorMode>(Meta::Data& record)
{
  // EditorMode also has a Floor of value 0; the prefix in the registered strings keeps the two
  // names distinct.
  Meta::RegisterEnumeration<FloorMode, EnumRegisterFloorMode>(record, "FloorMode",
                                                              {{"FloorMode::Floor", 0},
                                                               {"FloorMode::Pit", 1},
                                                               {"FloorMode::InvisibleFloor", 2},
                                                               {"FloorMode::Wall", 3}});
}
