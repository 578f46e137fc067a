// The message box on a real X server (Xvfb), as a person sees and answers
// it.  The windowing library's box drew each letter of its text as the
// Latin-1 character of its code's low byte: a report naming the room file
// র‍্যালি.txt showed "°\u{200D}Í¯¾²¿", in its text and its File: line.  The
// box's pixels, read from the display, show the lines as the game's text
// path draws them (the Bengali joined as written), and its buttons answer
// their clicks and keys.  The game itself, started on a data folder with
// such a room file that does not read, shows its ERROR box so.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "platform/MessageBox.h"
#include "platform/Text2D.h"
#include "support/CapturedFrame.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/ScreenWindows.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using CoreTest::ScopedEnvironment;
using Platform::MessageBox;

namespace
{
namespace fs = std::filesystem;

// র‍্যালি: ra, a joiner, the virama and ya (its ya-phala), then the vowel
// sign aa, la and the vowel sign i.
const std::string kBengali = "\u09B0\u200D\u09CD\u09AF\u09BE\u09B2\u09BF";

// The box's text size and its ink.
constexpr float kBoxTextSize = 14.0f;
const TestSupport::Rgba kBoxInk{26, 26, 26, 255};

// A line as the game's 2D text draws it in the box's size, on the fonts of
// the data folder.
TestSupport::InkPicture LinePicture(const std::string& dataFolder, const std::string& line)
{
  std::string error;
  const std::unique_ptr<Platform::TextFactory2D> fonts = Platform::TextFactory2D::Create(
    dataFolder + "Fonts/", Util::GetAppDataDirectory() + "FontCache/", &error);
  EXPECT_TRUE(fonts) << error;
  if (!fonts)
    return TestSupport::InkPicture();
  const Platform::TextFormat2D format("sans-serif", 400, false, kBoxTextSize);
  const float unlimited = std::numeric_limits<float>::infinity();
  const Platform::TextLayout2D layout(*fonts, line, format, unlimited, unlimited);
  EXPECT_EQ(layout.GetUnknownGlyphCount(), 0) << "no font for a letter of " << line;
  Platform::TextLayout2D::Picture picture = layout.DrawPicture(1.0f, 4096);
  return TestSupport::InkPicture{picture.width, picture.height, std::move(picture.rgba)};
}

// Where the window shows the line's picture in the box's ink; none when
// nowhere.
std::optional<std::pair<int, int>> FindLine(const TestSupport::CapturedFrame& box,
                                            const TestSupport::InkPicture& line)
{
  return box.FindInk(line, kBoxInk, 0, 0, box.Width(), box.Height());
}

// Clicks the box's button whose label shows at the place given; false
// when it does not show.
bool ClickLabel(const std::string& display, unsigned long window,
                const TestSupport::CapturedFrame& box, const TestSupport::InkPicture& label)
{
  const std::optional<std::pair<int, int>> at = FindLine(box, label);
  if (!at)
    return false;
  const int x = at->first + label.width / 2;
  const int y = at->second + label.height / 2;
  return TestSupport::XdoTool(display, "mousemove --window " + std::to_string(window) + " " +
                                         std::to_string(x) + " " + std::to_string(y) +
                                         " mousedown 1 sleep 0.1 mouseup 1");
}
}

TEST(MessageBoxWindow, TheBoxShowsItsTextAsWrittenAndItsButtonsAndKeysAnswer)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", nullptr);
  ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
  ScopedEnvironment display("DISPLAY", screen.Display().c_str());
  const std::string data = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";
  const std::string before = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(data);

  // The name begins the text's first line and stands in its File: line,
  // each a line of its own, as the log's report gives them.
  const std::string nameLine = kBengali + " could not be read";
  const std::string fileLine = "File: Rooms/" + kBengali + ".txt";
  const std::string text = nameLine + "\n" + fileLine + "\nLine: 1";
  const TestSupport::InkPicture lines[] = {LinePicture(data, nameLine),
                                           LinePicture(data, fileLine)};
  // The buttons found by their labels.
  const struct
  {
    const char* how;
    const char* press;
    MessageBox::Answer answer;
  } cases[] = {
    {"key", "Return", MessageBox::Answer::Ignore},   {"key", "Escape", MessageBox::Answer::Ignore},
    {"click", "Abort", MessageBox::Answer::Abort},   {"click", "Retry", MessageBox::Answer::Retry},
    {"click", "Ignore", MessageBox::Answer::Ignore},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.how) + " " + c.press);
    std::future<MessageBox::Answer> asked = std::async(std::launch::async, [&text] {
      return MessageBox::AbortRetryIgnore("ERROR", text, MessageBox::Answer::Other);
    });
    const unsigned long window = TestSupport::WaitForWindow(screen.Display(), "ERROR");
    ASSERT_NE(window, 0u) << "no box shown";
    const TestSupport::CapturedFrame box(TestSupport::DrawnWindowPicture(screen.Display(), window));
    ASSERT_TRUE(box.Loaded());
    // The lines as written, each once and apart.
    const auto nameAt = FindLine(box, lines[0]);
    const auto fileAt = FindLine(box, lines[1]);
    EXPECT_TRUE(nameAt.has_value());
    EXPECT_TRUE(fileAt.has_value());
    if (nameAt && fileAt)
    {
      EXPECT_LT(nameAt->second, fileAt->second);
    }
    if (std::string(c.how) == "key")
    {
      EXPECT_TRUE(TestSupport::XdoTool(screen.Display(),
                                       "key --window " + std::to_string(window) + " " + c.press));
    }
    else
    {
      EXPECT_TRUE(ClickLabel(screen.Display(), window, box, LinePicture(data, c.press)));
    }
    ASSERT_EQ(asked.wait_for(TestSupport::OutcomeDeadline()), std::future_status::ready)
      << "the box was not answered";
    EXPECT_EQ(asked.get(), c.answer);
    EXPECT_TRUE(TestSupport::WaitForWindowGone(screen.Display(), window));
  }
  Util::File::SetDataDirectory(before);
}

TEST(MessageBoxWindow, TheStartsErrorBoxNamesARoomFileAsWritten)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  TestSupport::ProgramFolder folder("box-name");
  folder.KeepAfterFailure();
  folder.CopySampleData();
  const fs::path room = folder.Data() / "Rooms" / (kBengali + ".txt");
  std::ofstream(room) << "this is no room {{\n";
  // The game quits once it plays.
  std::ofstream(folder.Data() / TestSupport::kDebugScript)
    << "function DebugUpdate() GameStateManager.Next = GameStateManager.Quit end\n";
  TestSupport::ProgramOptions options;
  options.reportAnswer = "";
  options.environment =
    "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display() + " " + TestSupport::GuardCommand();
  std::future<TestSupport::ProgramRun> run =
    std::async(std::launch::async, [&folder, &options] { return folder.Run(options); });

  // Its File: line, as the log writes it.
  const TestSupport::InkPicture fileLine =
    LinePicture(folder.Data().string() + "/", "File: " + room.string());
  // Each box that shows, until the game ends, is looked at and answered
  // with Return (Ignore).  The next box may get the window's id again: a
  // box is told from the one answered by what it shows.
  int boxes = 0;
  std::vector<std::uint8_t> answered;
  while (run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
  {
    const unsigned long window = TestSupport::ShownWindow(screen.Display(), "ERROR");
    Platform::Image picture = TestSupport::DrawnWindowPicture(screen.Display(), window);
    if (window == 0 || picture.IsEmpty() || picture.GetPixels() == answered)
      continue;
    answered = picture.GetPixels();
    const TestSupport::CapturedFrame box(std::move(picture));
    EXPECT_TRUE(FindLine(box, fileLine).has_value()) << "box " << boxes;
    ++boxes;
    EXPECT_TRUE(
      TestSupport::XdoTool(screen.Display(), "key --window " + std::to_string(window) + " Return"));
  }
  const TestSupport::ProgramRun ended = run.get();
  EXPECT_EQ(ended.status, 0) << ended.output;
  // The room's two reports, each asked in a box.
  EXPECT_EQ(boxes, 2) << ended.output;
}
