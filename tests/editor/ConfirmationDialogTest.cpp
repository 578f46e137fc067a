// The "Are you sure?" dialog: one request at a time, "Yes" runs the action
// once, "No" and the close box drop it, and the message is shown as it is.
#include "EditorTestSupport.h"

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
  Dialog().Request("outer?", [&inner] {
    Dialog().Request("inner?", [&inner] { ++inner; });
  });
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
}
