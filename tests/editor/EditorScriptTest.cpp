// What scripts see of the editor: the class "Editor" with its windows and
// its undo history, the Room Editor's modes as enumeration values and its
// PlayLevel flag, the Object Editor's object, and the enumerations' scoped
// names for files.
#include "EditorTestSupport.h"

#include "editor/FloorEvents.h"
#include "editor/RoomEditing.h"
#include "reflection/EnumMeta.h"
#include "support/LuaEval.h"

namespace EditorTest
{
namespace
{
using EditorScripts = EditorFixture;
using TestSupport::EvalInLuaSystem;
}

TEST_F(EditorScripts, ScriptsOpenWindowsAndReadAndSetTheRoomEditorsModesAndFlag)
{
  // The statements sit in a function that is called at once, so they can stand where an expression
  // is evaluated. The returned 1 shows that they ran through to the end.
  EXPECT_EQ(EvalInLuaSystem("(function() Editor.SetRoomEditorWindow(true) return 1 end)()"), "1");
  EXPECT_TRUE(Rooms().IsOpen());
  // The window is open from the step before, so the toggle closes it and remembers "open". Without
  // the restore in the same script it would end up closed.
  EXPECT_EQ(EvalInLuaSystem("(function() Editor.ToggleRoomEditorWindow() "
                            "Editor.Get():RestoreEditorWindows() return 1 end)()"),
            "1");
  EXPECT_TRUE(Rooms().IsOpen()); // restored to what the toggle remembered

  EXPECT_EQ(EvalInLuaSystem("Value(Editor.Get():GetRoomEditor().EditorMode)"), "1");
  EXPECT_EQ(EvalInLuaSystem("Value(EditorMode.Zones)"), "2");
  // Both fields are set while the editor mode is still 1. The checks below show that neither of
  // them starts the editing of the floor; only the change of mode to Floor does.
  EvalInLuaSystem("(function() local r = Editor.Get():GetRoomEditor() "
                  "r.ObjectMode = ObjectMode.Scale r.PlayLevel = true return 1 end)()");
  EXPECT_EQ(Rooms().GetObjectMode(), ObjectMode::Scale);
  EXPECT_FALSE(Editor().GetRoomEditing().IsEditingFloor());
  EvalInLuaSystem("(function() Editor.Get():GetRoomEditor().EditorMode = EditorMode.Floor "
                  "return 1 end)()");
  EXPECT_EQ(Rooms().GetEditorMode(), EditorMode::Floor);
  EXPECT_TRUE(Editor().GetRoomEditing().IsEditingFloor());
  EXPECT_TRUE(Rooms().m_PlayLevel);
  EXPECT_EQ(EvalInLuaSystem("Editor.Get():GetRoomEditor():GetObjectIndex()"), "0");
  EXPECT_EQ(EvalInLuaSystem("Editor.Get():GetObjectEditor():GetCurrentObject() == nil"), "true");
  EXPECT_EQ(EvalInLuaSystem("Editor.WidgetFocused()"), "false");
}

TEST_F(EditorScripts, TheModesAreRegisteredUnderTheirScopedNames)
{
  const struct
  {
    const char* enumeration;
    const char* scoped;
    int value;
  } cases[] = {
    {"EditorMode", "EditorMode::Zones", 2},
    {"ObjectMode", "ObjectMode::TriggerCreate", 5},
    {"FloorMode", "FloorMode::InvisibleFloor", 2},
  };
  for (const auto& entry : cases)
  {
    const Meta::EnumMeta::ValueTable* table = Meta::EnumMeta::GetValues(entry.enumeration);
    // Fatal, since the loop below dereferences the table.
    ASSERT_NE(table, nullptr) << entry.enumeration;
    bool found = false;
    // The name and the number must match in the same entry. Where the entry stands and what else
    // the table holds do not matter.
    for (const auto& value : *table)
      found |= value.first == entry.scoped && value.second == entry.value;
    EXPECT_TRUE(found) << entry.scoped;
  }
}

TEST_F(EditorScripts, ScriptsEmptyTheHistoryOnTheEditorAndOnItsClass)
{
  for (const char* call : {"Editor.Get():ClearEditorEvents()", "Editor.ClearEditorEvents()"})
  {
    EditorEvent::Send(std::make_unique<FloorSizeEvent>(0, 0, 1, 0));
    EditorEvent::Send(std::make_unique<FloorSizeEvent>(0, 0, 0, 1));
    // Two events must really be there first, or the check for an empty history would pass without
    // the call doing anything. The second round starts from the history the first one emptied.
    ASSERT_EQ(Editor().GetHistory().GetSize(), 2u);
    EXPECT_EQ(EvalInLuaSystem(std::string("(function() ") + call + " return 1 end)()"), "1")
      << call;
    EXPECT_EQ(Editor().GetHistory().GetSize(), 0u) << call;
    // With no event left the position is -1, one before the first index.
    EXPECT_EQ(Editor().GetHistoryPosition(), -1) << call;
  }
}
}
