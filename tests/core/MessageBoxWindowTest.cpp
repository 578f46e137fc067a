// The message box on a real X server (Xvfb), as a person sees and answers
// it.  The windowing library's box drew each letter of its text as the
// Latin-1 character of its code's low byte: a report naming the room file
// র‍্যালি.txt showed "°\u{200D}Í¯¾²¿", in its text and its File: line.  The
// box's pixels, read from the display, show the lines as the game's text
// path draws them (the Bengali joined as written) at every depth of the
// display, a text taller than the screen scrolls, and its buttons answer
// their clicks and keys; its window's end answers it as closed.  The game
// itself, started on a data folder with such a room file that does not
// read, shows its ERROR box so.  A FATAL that the text library reports
// from inside its own call shows its box too.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReportDialog.h"
#include "core/WriteAll.h"
#include "platform/MessageBox.h"
#include "platform/Text2D.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/ScreenWindows.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

// Waits within OutcomeDeadline() until the window shows the line (it
// draws again after a key or a turn of the wheel); false when it does not.
bool WaitForLine(const std::string& display, unsigned long window,
                 const TestSupport::InkPicture& line)
{
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (std::chrono::steady_clock::now() < deadline)
  {
    const TestSupport::CapturedFrame box(TestSupport::WindowPicture(display, window));
    if (box.Loaded() && FindLine(box, line))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// An X server of the test's own, of the depth given, that boxes show on as
// on a person's desktop (no answer set, the windowing library on X, a
// client that keeps the server from resetting), with the sample's data
// folder for the boxes' fonts.
class BoxScreen
{
public:
  explicit BoxScreen(int depth = 24)
    : m_Screen(depth), m_Held(m_Screen.Display()), m_Answer("EMBERHOLLOW_REPORT_ANSWER", nullptr),
      m_Driver("SDL_VIDEODRIVER", "x11"), m_Display("DISPLAY", m_Screen.Display().c_str()),
      m_Before(Util::File::GetDataDirectory())
  {
    Util::File::SetDataDirectory(Data());
  }
  ~BoxScreen() { Util::File::SetDataDirectory(m_Before); }
  BoxScreen(const BoxScreen&) = delete;
  BoxScreen& operator=(const BoxScreen&) = delete;

  const std::string& Display() const { return m_Screen.Display(); }
  static std::string Data() { return std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/"; }

private:
  const TestSupport::VirtualScreen m_Screen;
  const TestSupport::HeldConnection m_Held;
  const ScopedEnvironment m_Answer;
  const ScopedEnvironment m_Driver;
  const ScopedEnvironment m_Display;
  const std::string m_Before;
};

// An ERROR box asked on a thread of its own, as a report asks it.  The
// thread is let go: a test whose box is never answered fails instead of
// waiting for it (the box goes with the test's X server).
std::future<MessageBox::Answer> AskInBox(const std::string& text)
{
  std::packaged_task<MessageBox::Answer()> ask(
    [text] { return MessageBox::AbortRetryIgnore("ERROR", text, MessageBox::Answer::Other); });
  std::future<MessageBox::Answer> answer = ask.get_future();
  std::thread(std::move(ask)).detach();
  return answer;
}

// From now on the system refuses every thread the calling process asks
// for, as it does when the address space or the account's processes are
// at their limit; a new process (fork) it still makes.  False when the
// refusal could not be put in place.
bool RefuseThreads()
{
  sock_filter filter[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    // The newer call is said to be missing: the C library then asks with
    // the older one, whose flags tell a thread.
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A go-between on a display of its own, in a process of its own, that
// hands one client's connection on to an X server and back, and cuts it at
// the client's first query for the extension named: a connection lost
// while a box opens it (Xlib asks for "XKEYBOARD" there) or loads its font
// ("XFree86-Bigfont"), as when the server goes or, with memory short, Xlib
// cannot read the reply.
class CuttingGoBetween
{
public:
  CuttingGoBetween(const std::string& serverDisplay, const std::string& extension)
  {
    int listener = -1;
    for (int number = 700; number < 800 && m_Display.empty(); ++number)
    {
      listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const Address address = AbstractAddress(number);
      if (::bind(listener, address.Get(), address.length) == 0 &&
          ::listen(listener, 1) == 0)
        m_Display = ":" + std::to_string(number);
      else
        ::close(listener);
    }
    if (m_Display.empty())
      return;
    const int serverNumber = std::stoi(serverDisplay.substr(1));
    m_Process = ::fork();
    if (m_Process == 0)
      ::_exit(Serve(listener, serverNumber, extension) ? 0 : 1);
    ::close(listener);
  }
  ~CuttingGoBetween()
  {
    if (m_Process > 0 && !m_Ended)
    {
      ::kill(m_Process, SIGKILL);
      ::waitpid(m_Process, nullptr, 0);
    }
  }
  CuttingGoBetween(const CuttingGoBetween&) = delete;
  CuttingGoBetween& operator=(const CuttingGoBetween&) = delete;

  // The display's name (":N"); empty when none could be taken.
  const std::string& Display() const { return m_Display; }

  // Waits for the go-between's end: true when it cut a connection.
  bool Cut()
  {
    int status = 0;
    m_Ended = m_Process > 0 && ::waitpid(m_Process, &status, 0) == m_Process;
    return m_Ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

private:
  // Where Xlib looks first for a display's server: a name outside the
  // file system, as long as its text.
  struct Address
  {
    sockaddr_un socket{};
    socklen_t length = 0;

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&socket); }
  };
  static Address AbstractAddress(int number)
  {
    Address address;
    address.socket.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::copy(path.begin(), path.end(), address.socket.sun_path + 1);
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return address;
  }

  // Waits for one client, within OutcomeDeadline(); true when it cut its
  // connection.
  static bool Serve(int listener, int serverNumber, const std::string& extension)
  {
    pollfd waiting{listener, POLLIN, 0};
    const int wait = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(TestSupport::OutcomeDeadline())
        .count());
    if (::poll(&waiting, 1, wait) <= 0)
      return false;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const Address address = AbstractAddress(serverNumber);
    return client >= 0 && ::connect(server, address.Get(), address.length) == 0 &&
           Pass(client, server, extension);
  }

  // Hands bytes on both ways; the client's are read as X requests (after
  // its setup), and the first query for the extension ends the connection:
  // true then.
  static bool Pass(int client, int server, const std::string& extension)
  {
    std::string fromClient;
    bool setUp = false;
    char buffer[65536];
    for (;;)
    {
      pollfd waiting[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(waiting, 2, -1) <= 0)
        continue;
      if (waiting[1].revents)
      {
        const ssize_t read = ::read(server, buffer, sizeof buffer);
        if (read <= 0 || !Util::WriteAll(client, buffer, static_cast<std::size_t>(read)))
          return false;
      }
      if (!waiting[0].revents)
        continue;
      const ssize_t read = ::read(client, buffer, sizeof buffer);
      if (read <= 0)
        return false;
      fromClient.append(buffer, static_cast<std::size_t>(read));
      std::size_t whole = 0;
      for (;;)
      {
        const std::size_t length =
          setUp ? RequestLength(fromClient, whole) : SetupLength(fromClient);
        if (length == 0 || whole + length > fromClient.size())
          break;
        if (setUp && Queries(fromClient.substr(whole, length), extension))
          return true;
        setUp = true;
        whole += length;
      }
      if (!Util::WriteAll(server, fromClient.data(), whole))
        return false;
      fromClient.erase(0, whole);
    }
  }

  static std::size_t Little16(const std::string& bytes, std::size_t at)
  {
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  }

  // The length of the client's setup (its byte order taken as Xlib's on
  // this machine, least significant first); 0 while its head has not all
  // come.
  static std::size_t SetupLength(const std::string& bytes)
  {
    if (bytes.size() < 12)
      return 0;
    const auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    return 12 + padded(Little16(bytes, 6)) + padded(Little16(bytes, 8));
  }

  // The length of the request at the place given; 0 while its head has
  // not all come.
  static std::size_t RequestLength(const std::string& bytes, std::size_t at)
  {
    if (bytes.size() < at + 4)
      return 0;
    const std::size_t units = Little16(bytes, at + 2);
    if (units != 0)
      return units * 4;
    // A big request: its length follows.
    if (bytes.size() < at + 8)
      return 0;
    return (Little16(bytes, at + 4) | Little16(bytes, at + 6) << 16) * 4;
  }

  static bool Queries(const std::string& request, const std::string& extension)
  {
    constexpr unsigned char kQueryExtension = 98;
    return static_cast<unsigned char>(request[0]) == kQueryExtension && request.size() >= 8 &&
           request.compare(8, Little16(request, 4), extension) == 0;
  }

  std::string m_Display;
  pid_t m_Process = -1;
  bool m_Ended = false;
};
}

TEST(MessageBoxWindow, TheBoxShowsItsTextAsWrittenAndItsButtonsAndKeysAnswer)
{
  const BoxScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  const std::string data = BoxScreen::Data();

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

// At depth 16 the box was the windowing library's again (the game's took
// only pixels of 8 bits a channel) and drew the name as Latin-1 letters.
// At every depth of a true-colour display the box puts its pixels in the
// display's own form, and the name shows as written.
TEST(MessageBoxWindow, AtEveryDepthTheBoxDrawsANameAsWritten)
{
  for (const int depth : {16, 30})
  {
    SCOPED_TRACE("depth " + std::to_string(depth));
    const BoxScreen screen(depth);
    if (screen.Display().empty())
      GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
    const std::string nameLine = kBengali + " could not be read";
    std::future<MessageBox::Answer> asked = AskInBox(nameLine + "\nLine: 1");
    const unsigned long window = TestSupport::WaitForWindow(screen.Display(), "ERROR");
    ASSERT_NE(window, 0u) << "no box shown";
    const TestSupport::CapturedFrame box(TestSupport::DrawnWindowPicture(screen.Display(), window));
    ASSERT_TRUE(box.Loaded());
    EXPECT_TRUE(FindLine(box, LinePicture(BoxScreen::Data(), nameLine)).has_value());
    EXPECT_TRUE(
      TestSupport::XdoTool(screen.Display(), "key --window " + std::to_string(window) + " Return"));
    ASSERT_EQ(asked.wait_for(TestSupport::OutcomeDeadline()), std::future_status::ready)
      << "the box was not answered";
    EXPECT_EQ(asked.get(), MessageBox::Answer::Ignore);
  }
}

// A report of 6,000 letters was cut with an ellipsis at 85% of the
// screen's height, its File: line out of sight.  The box stays within the
// screen, its buttons in view, and its text scrolls to the File: line, by
// a key and by the mouse wheel.
TEST(MessageBoxWindow, ALongReportScrollsToItsFileLine)
{
  const BoxScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  std::string letters;
  for (int word = 0; letters.size() < 6000; ++word)
    letters += std::string(9, static_cast<char>('a' + word % 26)) + " ";
  const std::string fileLine = "File: Rooms/" + kBengali + ".txt";
  const std::string text =
    "[ERROR] " + letters + "\nFunction: Rooms::Read\n" + fileLine + "\nLine: 1\n";
  const TestSupport::InkPicture file = LinePicture(BoxScreen::Data(), fileLine);
  const TestSupport::InkPicture first = LinePicture(BoxScreen::Data(), "[ERROR] aaaaaaaaa");
  const TestSupport::InkPicture ignore = LinePicture(BoxScreen::Data(), "Ignore");
  const struct
  {
    const char* how;
    std::string scroll;
  } cases[] = {
    {"the End key", "key --window %d End"},
    {"the mouse wheel", "mousemove --window %d 20 20 click --repeat 60 --delay 20 5"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.how);
    std::future<MessageBox::Answer> asked = AskInBox(text);
    const unsigned long window = TestSupport::WaitForWindow(screen.Display(), "ERROR");
    ASSERT_NE(window, 0u) << "no box shown";
    EXPECT_TRUE(WaitForLine(screen.Display(), window, ignore)) << "the buttons are out of view";
    const TestSupport::CapturedFrame box(TestSupport::DrawnWindowPicture(screen.Display(), window));
    ASSERT_TRUE(box.Loaded());
    // The screen is 800 pixels high.
    EXPECT_LE(box.Height(), 800);
    EXPECT_TRUE(FindLine(box, first).has_value());
    EXPECT_FALSE(FindLine(box, file).has_value()) << "the text fits: nothing to scroll";
    std::string scroll = c.scroll;
    scroll.replace(scroll.find("%d"), 2, std::to_string(window));
    EXPECT_TRUE(TestSupport::XdoTool(screen.Display(), scroll));
    EXPECT_TRUE(WaitForLine(screen.Display(), window, file)) << "the File: line is out of reach";
    EXPECT_TRUE(WaitForLine(screen.Display(), window, ignore));
    EXPECT_TRUE(
      TestSupport::XdoTool(screen.Display(), "key --window " + std::to_string(window) + " Return"));
    ASSERT_EQ(asked.wait_for(TestSupport::OutcomeDeadline()), std::future_status::ready)
      << "the box was not answered";
    EXPECT_EQ(asked.get(), MessageBox::Answer::Ignore);
  }
}

// A box whose window another program destroyed left the start waiting,
// with no window, until a signal came.  Its window's end answers the box
// as closed, as the window manager's close does.
TEST(MessageBoxWindow, ABoxWhoseWindowIsDestroyedOrClosedAnswersAsClosed)
{
  const BoxScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  const struct
  {
    const char* how;
    bool (*close)(const std::string& display, unsigned long window);
  } cases[] = {
    {"destroyed by another program",
     [](const std::string& display, unsigned long window) {
       return TestSupport::XdoTool(display, "windowclose " + std::to_string(window));
     }},
    {"closed by the window manager", &TestSupport::AskToClose},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.how);
    std::future<MessageBox::Answer> asked = AskInBox("The room could not be read.");
    const unsigned long window = TestSupport::WaitForWindow(screen.Display(), "ERROR");
    ASSERT_NE(window, 0u) << "no box shown";
    ASSERT_TRUE(TestSupport::DrawnWindowPicture(screen.Display(), window).GetWidth() > 0);
    EXPECT_TRUE(c.close(screen.Display(), window));
    ASSERT_EQ(asked.wait_for(TestSupport::OutcomeDeadline()), std::future_status::ready)
      << "the box still waits";
    EXPECT_EQ(asked.get(), MessageBox::Answer::Other);
    EXPECT_TRUE(TestSupport::WaitForWindowGone(screen.Display(), window));
  }
}

// A FATAL's box whose connection is lost while it loads the server's font:
// Xlib ended the process from inside the box, running the exit handlers on
// the reporting thread while the others went on (the text library's
// objects destroyed under them, and its allocator, out of memory, aborted
// with a crash dump).  The box gives up instead, and the report is
// answered as no box would answer it.
TEST(MessageBoxWindow, AFatalBoxWhoseConnectionIsLostGivesUpWithoutEndingTheProcess)
{
  const BoxScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  CuttingGoBetween goBetween(screen.Display(), "XFree86-Bigfont");
  ASSERT_FALSE(goBetween.Display().empty()) << "no display free for the go-between";
  const ScopedEnvironment display("DISPLAY", goBetween.Display().c_str());
  TestSupport::ChildWork box([] {
    const MessageBox::Answer answer =
      MessageBox::AbortRetryIgnore("FATAL", "Out of memory.", MessageBox::Answer::Abort);
    return std::string(answer == MessageBox::Answer::Abort ? "answered Abort" : "answered else");
  });
  EXPECT_EQ(box.Outcome(), "answered Abort");
  EXPECT_TRUE(goBetween.Cut()) << "the box asked for no font";
}

// The same lost inside the box's opening of its connection, where Xlib
// ends the process with exit() whatever the box does: the objects of the
// game were destroyed on the reporting thread under the others.  The game
// ends there as the FATAL would, with its one FATAL and a failure status,
// and destroys nothing.
TEST(MessageBoxWindow, AFatalBoxLostWhileItOpensEndsTheGameAsTheFatalWithoutDestroyingAnything)
{
  const BoxScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  const TestSupport::TemporaryFolder folder("box-lost-opening");
  const std::string log = folder / "GameLog.log";
  CuttingGoBetween goBetween(screen.Display(), "XKEYBOARD");
  ASSERT_FALSE(goBetween.Display().empty()) << "no display free for the go-between";
  const ScopedEnvironment display("DISPLAY", goBetween.Display().c_str());
  static std::string destroyed;
  destroyed = folder / "destroyed";
  TestSupport::ChildWork game([&log] {
    GameLog::Get().Open(log);
    Core::SetReportDialog(&MessageBox::AbortRetryIgnore);
    // As an object of the game is destroyed at its exit.
    std::atexit([] { std::ofstream(destroyed) << "destroyed"; });
    EH_FATAL("Out of memory.  Sorry.");
    return std::string("the FATAL did not end the game");
  });
  EXPECT_EQ(game.Outcome(), "exited with status 1");
  EXPECT_TRUE(goBetween.Cut()) << "the box did not open its connection";
  EXPECT_FALSE(fs::exists(destroyed)) << "the game's objects were destroyed at the exit";
  const std::string written = TestSupport::ReadFile(log);
  EXPECT_EQ(TestSupport::Occurrences(written, "[FATAL]"), 1u) << written;
}

// The text library could not start the thread it asked GLib for (the
// system refused it: an address space or a count of processes at its
// limit), and GLib's error handler reported a FATAL from inside the
// library's call.  Its box made fonts of the same library from inside
// their own making: no box came, and the game waited on itself for ever.
// The FATAL's box calls nothing of the text library: it shows, drawn,
// while the library is inside its call, its key answers it, and the game
// ends with that one FATAL and a failure status.
TEST(MessageBoxWindow, ATextLibraryFatalFromInsideItsCallShowsItsBoxAndEndsTheGame)
{
  const BoxScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  const TestSupport::TemporaryFolder folder("text-library-fatal");
  const std::string log = folder / "GameLog.log";
  TestSupport::ChildWork game([&folder, &log]() -> std::string {
    GameLog::Get().Open(log);
    Core::SetReportDialog(&MessageBox::AbortRetryIgnore);
    if (!RefuseThreads())
      return "threads could not be refused";
    std::string error;
    const std::unique_ptr<Platform::TextFactory2D> fonts =
      Platform::TextFactory2D::Create(BoxScreen::Data() + "Fonts/", folder / "FontCache", &error);
    if (!fonts)
      return "no fonts: " + error;
    // A text laid out sorts the fonts for its letters, on a thread of its own.
    const Platform::TextFormat2D format("sans-serif", 400, false, 14.0f);
    const float unlimited = std::numeric_limits<float>::infinity();
    const Platform::TextLayout2D layout(*fonts, "The text library went on.", format, unlimited,
                                        unlimited);
    return "the text library went on without its threads: " +
           std::to_string(layout.GetLineCount()) + " line";
  });
  ASSERT_GT(game.Id(), 0) << game.Outcome();
  const unsigned long window = TestSupport::WaitForWindow(screen.Display(), "FATAL");
  EXPECT_NE(window, 0u) << "no box shown";
  if (window != 0)
  {
    EXPECT_TRUE(TestSupport::DrawnWindowPicture(screen.Display(), window).GetWidth() > 0);
    EXPECT_TRUE(
      TestSupport::XdoTool(screen.Display(), "key --window " + std::to_string(window) + " Return"));
  }
  EXPECT_EQ(game.Outcome(), "exited with status 1");
  const std::string written = TestSupport::ReadFile(log);
  EXPECT_EQ(TestSupport::Occurrences(written, "[FATAL]"), 1u) << written;
  EXPECT_NE(written.find("[FATAL] The text library cannot go on (GLib: creating thread"),
            std::string::npos)
    << written;
}
