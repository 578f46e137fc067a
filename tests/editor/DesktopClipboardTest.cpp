// The editor's text fields and the desktop's clipboard, on an X server of
// the test's own: text another program (xclip) put there is pasted into a
// field as it was written, emoji and all, and a field's text copied is what
// another program then reads from the clipboard.
#include "editor/EditorGui.h"
#include "platform/Window.h"
#include "support/Guard.h"
#include "support/GuiItems.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
const std::string kFire = "\xF0\x9F\x94\xA5";
const std::string kSmile = "\xF0\x9F\x98\x80";

// The game's GUI on a window of the X server, the fields of one window.
class DesktopClipboard : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
      GTEST_FAIL()
        << "no xclip to read and write the desktop's clipboard; scripts/deps.sh installs it";
    // SDL takes its video driver once, when its video starts.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
      GTEST_SKIP() << "the video system runs already (run this test in a program of its own)";
    m_Screen = std::make_unique<TestSupport::VirtualScreen>();
    if (m_Screen->Display().empty())
      GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", m_Screen->Display().c_str(), 1);
    m_Window = std::make_unique<Platform::Window>(Platform::WindowDesc{});
    TestSupport::RetryingDataHome("emberhollow-clipboard-home");
    EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
  }
  void TearDown() override
  {
    EditorGui::Shutdown();
    m_Window.reset();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("DISPLAY");
  }

  // One frame of the GUI with the field "Sign" over `m_Text`; the window's
  // events (another program asking for the clipboard) are answered.
  void Frame()
  {
    SDL_PumpEvents();
    ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 300));
    ImGui::Begin("Fields");
    EditorGui::InputText("Sign", m_Text);
    ImGui::End();
    ImGui::Render();
  }
  std::function<void()> Frames()
  {
    return [this] { Frame(); };
  }
  TestSupport::GuiItem Sign() const { return TestSupport::GuiItem("Fields", {"Sign"}); }
  std::string XClip(const std::string& arguments) const
  {
    return "DISPLAY=" + m_Screen->Display() + " xclip -selection clipboard " + arguments;
  }

  std::unique_ptr<TestSupport::VirtualScreen> m_Screen;
  std::unique_ptr<Platform::Window> m_Window;
  std::string m_Text;
};
}

// Reproducer: the GUI kept a clipboard of its own, so that the X clipboard
// stayed empty after Ctrl+C and Ctrl+V never pasted what other programs
// copied.
TEST_F(DesktopClipboard, AFieldPastesWhatAnotherProgramCopiedAndCopiesForIt)
{
  const TestSupport::TemporaryFolder folder("emberhollow-clipboard");
  const std::string written = "Ember" + kFire + "hollow";
  // xclip stays (in the background) to give the text to whoever asks,
  // once it holds the clipboard.
  ASSERT_EQ(
    std::system(XClip("-i " + folder.Write("in.txt", written) + " >/dev/null 2>&1").c_str()), 0);
  const std::string held = folder / "held.txt";
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (TestSupport::ReadFile(held) != written && std::chrono::steady_clock::now() < deadline)
  {
    if (std::system(XClip("-o > " + held + " 2>/dev/null").c_str()) != 0)
      SDL_Delay(10);
  }
  ASSERT_EQ(TestSupport::ReadFile(held), written);
  m_Text = "Hi" + kSmile;
  Frame();
  ASSERT_TRUE(Sign().Paste(Frames(), true));
  EXPECT_EQ(m_Text, "Hi" + kSmile + written);

  // Copied, the field's text is the clipboard's: xclip reads it while the
  // game's frames answer.
  ASSERT_TRUE(Sign().Copy(Frames()));
  const std::string out = folder / "out.txt";
  ASSERT_EQ(std::system(XClip("-o > " + out + " 2>&1 &").c_str()), 0);
  const auto read = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (TestSupport::ReadFile(out) != m_Text && std::chrono::steady_clock::now() < read)
  {
    Frame();
    SDL_Delay(10);
  }
  EXPECT_EQ(TestSupport::ReadFile(out), "Hi" + kSmile + written);
}
