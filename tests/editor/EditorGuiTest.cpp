// The GUI's set-up (its layout file in the application-data folder, nothing
// shown for widgets drawn outside every window) and the editor's text and
// float fields.
#include "EditorTestSupport.h"

#include "core/Files.h"
#include "editor/EditorGui.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

namespace EditorTest
{
namespace
{
// One frame with the fields inside a window; what the callback returned.
template <class Fields>
bool FieldFrame(Fields fields)
{
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(780, 580));
  ImGui::Begin("Fields");
  const bool changed = fields();
  ImGui::End();
  ImGui::Render();
  return changed;
}

// A context made by the program's own set-up, destroyed at the end.
class ProgramGui : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TestSupport::RetryingDataHome("emberhollow-editor-home");
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
  }
  void TearDown() override { EditorGui::Shutdown(); }
};
}

TEST_F(ProgramGui, TheLayoutFileLivesInTheApplicationDataFolderAndTheOffsetIsNoClickTime)
{
  const ImGuiIO& io = ImGui::GetIO();
  EXPECT_EQ(std::string(io.IniFilename), Util::GetAppDataDirectory() + "imgui.ini");
  EXPECT_EQ(io.DisplaySize.x, 640.0f);
  EXPECT_EQ(io.DisplaySize.y, 360.0f);
  EXPECT_TRUE(io.FontAllowUserScaling);
  // The default double-click time stays (0.0 would make every click single).
  EXPECT_FLOAT_EQ(io.MouseDoubleClickTime, 0.30f);
}

TEST_F(ProgramGui, WidgetsOutsideEveryWindowShowNothing)
{
  for (int frame = 0; frame < 3; ++frame)
  {
    ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
    ImGui::Text("stray text");
    ImGui::Button("stray button");
    ImGui::Render();
    EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0) << "frame " << frame;
  }
  // A frame that was started but never rendered is ended by the next one.
  // (A new window shows from its second frame on.)
  ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
  for (int frame = 0; frame < 2; ++frame)
  {
    ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
    ImGui::Begin("Shown");
    ImGui::Text("inside");
    ImGui::End();
  }
  ImGui::Render();
  EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 1);
}

TEST(EditorFields, ALongStringSurvivesAnUntouchedFieldAndGrowsWhenTyped)
{
  const TestSupport::GuiContext gui;
  ImGuiIO& io = ImGui::GetIO();
  const std::string original(2000, 'r');
  std::string text = original;
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_FALSE(FieldFrame([&text] { return EditorGui::InputText("Name", text); }));
  EXPECT_EQ(text, original);

  // Focused and typed into at its end: nothing is cut.
  io.KeyMap[ImGuiKey_End] = 35;
  bool changed = FieldFrame([&text] {
    ImGui::SetKeyboardFocusHere();
    return EditorGui::InputText("Name", text);
  });
  changed |= FieldFrame([&text] { return EditorGui::InputText("Name", text); });
  io.KeysDown[35] = true;
  changed |= FieldFrame([&text] { return EditorGui::InputText("Name", text); });
  io.KeysDown[35] = false;
  io.AddInputCharacter('s');
  changed |= FieldFrame([&text] { return EditorGui::InputText("Name", text); });
  EXPECT_TRUE(changed);
  EXPECT_EQ(text, original + "s");
}

TEST(EditorFields, TheFloatFieldShowsItsValueAndChangesItOnlyWhenEdited)
{
  const TestSupport::GuiContext gui;
  float value = 2.5f;
  EXPECT_FALSE(FieldFrame([&value] { return EditorGui::InputFloat("Speed", &value); }));
  EXPECT_EQ(value, 2.5f);
  EXPECT_FALSE(FieldFrame([] { return EditorGui::InputFloat("Nothing", nullptr); }));
}
}
