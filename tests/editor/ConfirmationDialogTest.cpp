// The "Are you sure?" dialog: one request at a time, "Yes" runs the action
// once, "No" and the close box drop it, and the message is shown as it is;
// it opens in view, in front and large enough for its message and buttons.
#include "EditorTestSupport.h"

#include "support/GuiItems.h"

#include <imgui_internal.h>

namespace EditorTest
{
namespace
{
using ConfirmationDialogTest = EditorFixture;

ConfirmationDialog& Dialog()
{
  return ConfirmationDialog::Get();
}
}

TEST_F(ConfirmationDialogTest, ASecondRequestIsIgnoredAndYesRunsTheFirstActionOnce)
{
  int first = 0;
  int second = 0;
  Dialog().Request("first?", [&first] { ++first; });
  Dialog().Request("second?", [&second] { ++second; });
  Frame();
  EXPECT_TRUE(WasDrawn("Are you sure?"));
  EXPECT_EQ(Dialog().GetMessage(), "first?");

  Dialog().AnswerYes();
  Dialog().AnswerYes();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // The rest of the frame in which "Yes" ran still ignores requests...
  Dialog().Request("third?", [&second] { ++second; });
  EXPECT_FALSE(Dialog().IsOpen());
  Frame();
  EXPECT_FALSE(WasDrawn("Are you sure?"));
  // ... a new one counts from the next frame on.
  Dialog().Request("fourth?", [&second] { ++second; });
  EXPECT_TRUE(Dialog().IsOpen());
  EXPECT_EQ(Dialog().GetMessage(), "fourth?");
  Dialog().AnswerYes();
  EXPECT_EQ(second, 1);
}

TEST_F(ConfirmationDialogTest, AfterNoTheActionNeverRunsAndANewRequestCountsAtOnce)
{
  int runs = 0;
  Dialog().Request("drop?", [&runs] { ++runs; });
  Frame();
  Dialog().AnswerNo();
  Dialog().Request("keep?", [&runs] { runs += 10; });
  EXPECT_EQ(Dialog().GetMessage(), "keep?");
  Frame();
  Dialog().AnswerYes();
  EXPECT_EQ(runs, 10);
}

TEST_F(ConfirmationDialogTest, AnActionMayAskAgainWithoutBeingAskedInTheSameFrame)
{
  int inner = 0;
  Dialog().Request("outer?", [&inner] { Dialog().Request("inner?", [&inner] { ++inner; }); });
  Frame();
  Dialog().AnswerYes();
  EXPECT_FALSE(Dialog().IsOpen());
  Frame();
  EXPECT_FALSE(Dialog().IsRequested());
  EXPECT_EQ(inner, 0);
}

TEST_F(ConfirmationDialogTest, TheMessageIsShownVerbatimPerCentSignsIncluded)
{
  const std::string message = "Delete 100%d of the %s rooms %x%x%x%x%x%x%x%x%x%x%x%x?";
  Dialog().Request(message, [] {});
  // Content sizes come from the frame before.
  Frame();
  Frame();
  const ImGuiWindow* window = FindWindow("Are you sure?");
  ASSERT_NE(window, nullptr);
  // The widest line is the message; formatted, its width would differ.
  EXPECT_FLOAT_EQ(window->ContentSize.x, ImGui::CalcTextSize(message.c_str()).x);
}

TEST_F(ConfirmationDialogTest, ItOpensInFrontWithItsMessageAndBothButtonsInsideItAndTheDisplay)
{
  const ImVec2 display(1024.0f, 576.0f);
  ImGui::GetIO().DisplaySize = display;
  Editor().RestoreEditorWindows();
  Frame();
  const std::string messages[] = {
    "Are you sure you want to reload the room: Entrance",
    "Are you sure you want to create a new archetype with the name " + std::string(300, 'n') + "?",
  };
  for (const std::string& message : messages)
  {
    Dialog().Request(message, [] {});
    Frame();
    Frame();
    ImGuiWindow* dialog = FindWindow(ConfirmationDialog::kTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GImGui->Windows.back(), dialog) << "in front";
    EXPECT_FALSE(dialog->Collapsed);
    EXPECT_TRUE(ImRect(ImVec2(0, 0), display).Contains(dialog->Rect())) << message.size();
    // The message takes its lines within the window.
    EXPECT_LE(dialog->ContentSize.x, dialog->Size.x);
    for (const char* answer : {"Yes", "No"})
    {
      ImRect button;
      ASSERT_TRUE(TestSupport::GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", answer})
                    .Find([] { Frame(); }, button))
        << answer;
      EXPECT_TRUE(dialog->Rect().Contains(button)) << answer << " " << message.size();
    }
    Dialog().AnswerNo();
    Frame();
    // Left where a larger display had room for it, it comes back into view.
    ImGui::SetWindowPos(ConfirmationDialog::kTitle, ImVec2(1500.0f, 900.0f));
  }
}

TEST_F(ConfirmationDialogTest, AskingAgainWhileAQuestionWaitsBringsTheQuestionToTheFront)
{
  Editor().RestoreEditorWindows();
  Frame();
  Dialog().Request("first?", [] {});
  Frame();
  ASSERT_EQ(GImGui->Windows.back(), FindWindow(ConfirmationDialog::kTitle));
  // Another window is clicked meanwhile: it takes the focus, and the
  // question stays in front of it.
  const ImGuiWindow* room = FindWindow("Room Editor");
  TestSupport::GuiContext::Click(ImVec2(room->Pos.x + 40.0f, room->Pos.y + 6.0f), [] {
    Frame();
    return false;
  });
  ASSERT_EQ(GImGui->NavWindow, room);
  ASSERT_EQ(GImGui->Windows.back(), FindWindow(ConfirmationDialog::kTitle));

  // Asking again gives the waiting question the focus back.
  Dialog().Request("second?", [] {});
  Frame();
  EXPECT_EQ(GImGui->Windows.back(), FindWindow(ConfirmationDialog::kTitle));
  EXPECT_EQ(GImGui->NavWindow, FindWindow(ConfirmationDialog::kTitle));
  EXPECT_EQ(Dialog().GetMessage(), "first?");
}
}
