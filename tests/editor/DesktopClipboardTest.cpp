// The editor's text fields and the desktop's clipboard, on an X server of
// the test's own: text another program (xclip) put there is pasted into a
// field as it was written, emoji and all, and a field's text copied is what
// another program then reads from the clipboard; a holder that hands its
// text over slowly or without end holds no frame longer than a paste's
// read may take, nor fills the memory.
#include "core/FieldStandIns.h"
#include "core/NameRule.h"
#include "core/Utf8.h"
#include "editor/EditorGui.h"
#include "editor/NameFault.h"
#include "platform/Window.h"
#include "platform/X11Clipboard.h"
#include "platform/XlibFunction.h"
#include "support/ClipboardHolder.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/GuiItems.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace
{
const std::string kFire = "\xF0\x9F\x94\xA5";
const std::string kSmile = "\xF0\x9F\x98\x80";

// A size of this process's memory from /proc (VmRSS: resident now; VmHWM:
// the most resident since the last ResetPeakMemory), in bytes.
std::size_t ProcessMemory(const std::string& field)
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0)
    {
      std::istringstream value(line.substr(field.size() + 1));
      std::size_t kilobytes = 0;
      value >> kilobytes;
      return kilobytes * 1024;
    }
  return 0;
}

// The peak of the resident memory starts again from what is resident now.
bool ResetPeakMemory()
{
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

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
    const auto start = std::chrono::steady_clock::now();
    FrameWithoutTiming();
    m_LongestFrame = std::max(m_LongestFrame, std::chrono::steady_clock::now() - start);
  }
  void FrameWithoutTiming()
  {
    SDL_PumpEvents();
    ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 300));
    ImGui::Begin("Fields");
    EditorGui::InputText("Sign", m_Text);
    EditorGui::InputName("Name", m_Name, m_NameFault);
    EditorGui::InputText("Other", m_Other);
    ImGui::End();
    ImGui::Render();
    // Where a note under a field was drawn in this frame.
    const ImGuiWindow* note = ImGui::FindWindowByName("##Tooltip_00");
    m_Note = note && note->Active ? std::optional<ImVec2>(note->Pos) : std::nullopt;
    if (m_Note)
    {
      m_NoteSeen = m_Note;
      m_NoteSaid = SignNote();
    }
  }
  // The note of the field "Sign" as the window keeps it while it is shown.
  Util::PasteRefusal SignNote() const
  {
    const ImGuiWindow* fields = ImGui::FindWindowByName("Fields");
    const auto kept = [&](const char* what) {
      return fields->StateStorage.GetInt(
        TestSupport::GuiItem("Fields", {"Sign", "##PasteNote", what}).Id());
    };
    std::string what;
    for (int i = 0, size = kept("WhatSize"); i < size; ++i)
      what += static_cast<char>(fields->StateStorage.GetInt(
        TestSupport::GuiItem("Fields", {"Sign", "##PasteNote", "What"}).Id() + i + 1));
    return {static_cast<Util::PasteRefusal::Reason>(kept("Reason")),
            static_cast<std::size_t>(kept("Found")), static_cast<std::size_t>(kept("Most")), what};
  }
  std::function<void()> Frames()
  {
    return [this] { Frame(); };
  }
  TestSupport::GuiItem Sign() const { return TestSupport::GuiItem("Fields", {"Sign"}); }
  TestSupport::GuiItem Name() const { return TestSupport::GuiItem("Fields", {"Name"}); }
  TestSupport::GuiItem Other() const { return TestSupport::GuiItem("Fields", {"Other"}); }
  std::string XClip(const std::string& arguments) const
  {
    return "DISPLAY=" + m_Screen->Display() + " xclip -selection clipboard " + arguments;
  }
  // Another program (xclip) holds the text on the clipboard, once xclip
  // reads it back from there.
  bool Hold(const TestSupport::TemporaryFolder& folder, const std::string& text) const
  {
    // xclip stays (in the background) to give the text to whoever asks,
    // once it holds the clipboard.
    if (std::system(XClip("-i " + folder.Write("in.txt", text) + " >/dev/null 2>&1").c_str()) != 0)
      return false;
    const std::string held = folder / "held.txt";
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
    while (TestSupport::ReadFile(held) != text && std::chrono::steady_clock::now() < deadline)
    {
      if (std::system(XClip("-o > " + held + " 2>/dev/null").c_str()) != 0)
        SDL_Delay(10);
    }
    return TestSupport::ReadFile(held) == text;
  }

  std::unique_ptr<TestSupport::VirtualScreen> m_Screen;
  std::unique_ptr<Platform::Window> m_Window;
  std::string m_Text;
  std::string m_Name;
  NameFault m_NameFault;
  std::string m_Other;
  // Where a note under a field was drawn in the last frame, and last seen,
  // with what the note of "Sign" said then.
  std::optional<ImVec2> m_Note;
  std::optional<ImVec2> m_NoteSeen;
  Util::PasteRefusal m_NoteSaid;
  // The longest frame so far.
  std::chrono::steady_clock::duration m_LongestFrame{};
};
}

// Reproducer: the GUI kept a clipboard of its own, so that the X clipboard
// stayed empty after Ctrl+C and Ctrl+V never pasted what other programs
// copied.
TEST_F(DesktopClipboard, AFieldPastesWhatAnotherProgramCopiedAndCopiesForIt)
{
  const TestSupport::TemporaryFolder folder("emberhollow-clipboard");
  const std::string written = "Ember" + kFire + "hollow";
  ASSERT_TRUE(Hold(folder, written));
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

// Reproducer: a clipboard of megabytes, which its holder hands over in
// increments, pasted nothing into any field, and a clipboard of 7000
// different emoji pasted nothing either, both without a word.  A text of
// two megabytes is pasted whole (also when the game copied it itself); a
// field says why it takes no paste of seven megabytes (it could not show
// its text) or of the emoji (it has no stand-ins enough) right under
// itself while it keeps the keyboard, and a name's field, which takes no
// paste longer than a name may be, says why where it says a refused name,
// with the clipboard's whole size.
TEST_F(DesktopClipboard, ALargeClipboardIsPastedWholeOrTheFieldSaysWhyNot)
{
  using Reason = Util::PasteRefusal::Reason;
  const TestSupport::TemporaryFolder folder("emberhollow-clipboard");
  const auto text = [](std::size_t size) {
    std::string made;
    while (made.size() + 20 < size)
      made += "Ember" + kFire + "hollow ";
    return made + std::string(size - made.size(), 'e');
  };
  std::string many;
  for (std::uint32_t code = 0x20000; code < 0x20000 + 7000; ++code)
    Util::AppendUtf8(many, code);
  const struct
  {
    const char* name;
    std::string held;
    bool taken;
  } cases[] = {
    {"two megabytes", text(2 * 1000 * 1000), true},
    {"seven megabytes", text(7 * 1000 * 1000), false},
    {"7000 different emoji", many, false},
  };
  m_Name = "Crate";
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Hold(folder, c.held));
    m_Text = "Hi";
    m_NoteSeen.reset();
    Frame();
    ImRect sign;
    ASSERT_TRUE(Sign().Find(Frames(), sign));
    ASSERT_TRUE(Sign().Paste(Frames(), true));
    EXPECT_EQ(m_Text.size(), c.taken ? 2 + c.held.size() : 2);
    EXPECT_TRUE(m_Text == (c.taken ? "Hi" + c.held : "Hi"));
    EXPECT_EQ(m_NoteSeen.has_value(), !c.taken);
    if (m_NoteSeen)
    {
      EXPECT_FLOAT_EQ(m_NoteSeen->x, sign.Min.x);
      EXPECT_FLOAT_EQ(m_NoteSeen->y, sign.Max.y);
    }
    // Left, the field says nothing any more.
    EXPECT_FALSE(m_Note);

    ASSERT_TRUE(Name().Paste(Frames()));
    EXPECT_EQ(m_Name, "Crate");
    EXPECT_EQ(m_NameFault.Reason(),
              (Util::PasteRefusal{Reason::TooLong, c.held.size(), Util::kLongestName}.Text()));
  }

  // Copied in the game and pasted there: the game gives the text itself.
  m_Text = text(2 * 1000 * 1000);
  m_Other.clear();
  ASSERT_TRUE(Sign().Copy(Frames()));
  ASSERT_TRUE(Other().Paste(Frames()));
  EXPECT_EQ(m_Other.size(), m_Text.size());
  EXPECT_TRUE(m_Other == m_Text);
}

// Reproducer: the windowing library's read of the clipboard gave up on a
// holder that did not answer within a second and then made the game the
// clipboard's holder, with an empty text: what the other program had
// copied was lost.  A paste from a holder that does not answer brings
// nothing, the field and a WARNING say why, and the clipboard stays the
// other program's.
TEST_F(DesktopClipboard, AHolderThatDoesNotAnswerKeepsTheClipboard)
{
  const TestSupport::TemporaryFolder folder("emberhollow-clipboard");
  const std::string written = "Ember" + kFire + "hollow";
  // xclip in the foreground of a shell of its own, so that its process is
  // known and can be held.
  FILE* started = ::popen(
    XClip("-quiet -i " + folder.Write("in.txt", written) + " >/dev/null 2>&1 & echo $!").c_str(),
    "r");
  ASSERT_NE(started, nullptr);
  char line[32] = {};
  const bool read = std::fgets(line, sizeof(line), started) != nullptr;
  ::pclose(started);
  ASSERT_TRUE(read);
  const pid_t holder = static_cast<pid_t>(std::atol(line));
  ASSERT_GT(holder, 0);
  const std::string held = folder / "held.txt";
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (TestSupport::ReadFile(held) != written && std::chrono::steady_clock::now() < deadline)
    if (std::system(XClip("-o > " + held + " 2>/dev/null").c_str()) != 0)
      SDL_Delay(10);
  ASSERT_EQ(TestSupport::ReadFile(held), written);

  // The clipboard's holder, as the X server tells it.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(m_Window->NativeHandle()), &info));
  const auto owner = Platform::XlibFunction<decltype(&XGetSelectionOwner)>("XGetSelectionOwner");
  const auto intern = Platform::XlibFunction<decltype(&XInternAtom)>("XInternAtom");
  ASSERT_TRUE(owner && intern);
  const auto holderWindow = [&] {
    return owner(info.info.x11.display, intern(info.info.x11.display, "CLIPBOARD", False));
  };
  const Window xclipWindow = holderWindow();
  ASSERT_NE(xclipWindow, static_cast<Window>(None));

  m_Text = "Hi";
  Frame();
  ASSERT_EQ(::kill(holder, SIGSTOP), 0);
  const std::string log =
    TestSupport::CaptureLog([&] { ASSERT_TRUE(Sign().Paste(Frames(), true)); });
  EXPECT_EQ(m_Text, "Hi");
  // Said under the field too.
  EXPECT_EQ(m_NoteSaid.Text(), (Util::PasteRefusal{Util::PasteRefusal::Reason::NoAnswer,
                                                   Platform::kClipboardAnswerSeconds, 0}
                                  .Text()));
  EXPECT_NE(log.find("[WARNING] The clipboard's text could not be read: the program that holds "
                     "it did not hand it over within " +
                     std::to_string(Platform::kClipboardAnswerSeconds) +
                     " seconds; nothing was pasted."),
            std::string::npos)
    << log;
  EXPECT_EQ(holderWindow(), xclipWindow);
  ::kill(holder, SIGKILL);
}

// Reproducer: the clipboard was read on the frame's thread without a bound:
// a holder that handed its text over a byte every two seconds held the
// game without a frame for minutes, and one that handed over a gibibyte as
// fast as it was asked grew the game by as much (and ended it under a
// memory limit).  A paste's read keeps no more of the text than the field
// takes, and ends once the read has taken kClipboardReadSeconds, whatever
// the holder does: the frame is held no longer, the memory grows by no more
// than the field takes and the holder's last piece, the holder is let go,
// and the field says why nothing was pasted (a text field under itself, a
// name's field where it says a refused name).
TEST_F(DesktopClipboard, AHolderThatTricklesOrFloodsHoldsTheFrameNoLongerThanTheReadsBound)
{
  using Reason = Util::PasteRefusal::Reason;
  using TestSupport::ClipboardHolder;
  const TestSupport::TemporaryFolder folder("emberhollow-clipboard");
  constexpr unsigned long long kPiece = 1ull << 20;
  constexpr unsigned long long kGibibyte = 1ull << 30;
  // One property the server takes in one request, which the read took
  // whole before.
  constexpr unsigned long long kWhole = 8ull << 20;
  const std::string text = "Hi";
  // What a text field holding "Hi" takes of a paste.
  const std::size_t textMost = Util::FieldStandIns::LongestPaste(0, text.size());
  const Util::PasteRefusal slow{Reason::TooSlow, Platform::kClipboardReadSeconds, 0};
  // What the memory may grow by in a paste: the most a text field takes
  // (under 3 MB), the pieces of it on their way and what the sanitizer's
  // build keeps of freed memory; less than the holder's whole text.
  const struct
  {
    const char* name;
    std::string how;
    bool nameField;
    Util::PasteRefusal said;
    std::size_t growth;
  } cases[] = {
    {"a byte every two seconds into a text field", ClipboardHolder::Trickle(2000), false, slow,
     16u << 20},
    {"a byte every two seconds into a name's field", ClipboardHolder::Trickle(2000), true, slow,
     16u << 20},
    {"a gibibyte in pieces into a text field",
     ClipboardHolder::Flood(kGibibyte, kPiece),
     false,
     {Reason::LongerThanTaken, Platform::kClipboardReadSeconds, textMost},
     64u << 20},
    {"a gibibyte in pieces into a name's field",
     ClipboardHolder::Flood(kGibibyte, kPiece),
     true,
     {Reason::LongerThanTaken, Platform::kClipboardReadSeconds, Util::kLongestName},
     64u << 20},
    {"8 mebibytes at once into a text field",
     ClipboardHolder::Whole(kWhole),
     false,
     {Reason::TooLong, kWhole, textMost},
     kWhole},
  };
  m_Name = "Crate";
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const ClipboardHolder holder(m_Screen->Display(), c.how, folder / "holder.txt");
    ASSERT_TRUE(holder.WaitUntilHolding());
    m_Text = text;
    m_NoteSeen.reset();
    Frame();
    ASSERT_TRUE(ResetPeakMemory());
    const std::size_t resident = ProcessMemory("VmRSS");
    m_LongestFrame = {};
    const std::string log = TestSupport::CaptureLog(
      [&] { ASSERT_TRUE((c.nameField ? Name() : Sign()).Paste(Frames(), true)); });
    EXPECT_EQ(m_Text, text);
    EXPECT_EQ(m_Name, "Crate");
    if (!c.nameField)
    {
      ASSERT_TRUE(m_NoteSeen.has_value());
    }
    const std::string shown = c.nameField ? m_NameFault.Reason() : m_NoteSaid.Text();
    // A holder that hands its whole flood over within the read's bound (a
    // machine whose server keeps pace with it) is said by the length it
    // came to, as any text too long.
    const Util::PasteRefusal finished{Reason::TooLong, kGibibyte, c.said.most};
    const bool floodFinished =
      c.said.reason == Reason::LongerThanTaken && shown == finished.Text();
    EXPECT_EQ(shown, floodFinished ? finished.Text() : c.said.Text());
    EXPECT_EQ(log.find("[WARNING] The clipboard's text could not be read: the program that "
                       "holds it did not hand all of it over within " +
                       std::to_string(Platform::kClipboardReadSeconds) +
                       " seconds; nothing was pasted.") != std::string::npos,
              c.said.reason == Reason::TooSlow)
      << log;
    // Reproducer: the flood was said as a text whose read stopped once it
    // passed the field's most, though the read went on for its seconds,
    // and not in the log.
    EXPECT_EQ(log.find("[WARNING] The clipboard's text could not be read: the program that "
                       "holds it handed over more than " +
                       std::to_string(c.said.most) +
                       " bytes, the most the field takes, and did not finish within " +
                       std::to_string(Platform::kClipboardReadSeconds) +
                       " seconds; nothing was pasted.") != std::string::npos,
              c.said.reason == Reason::LongerThanTaken && !floodFinished)
      << log;

    // The frame waited no longer than the read's bound (and what a loaded
    // machine adds to a frame), where it waited for minutes before.
    EXPECT_LT(m_LongestFrame, std::chrono::seconds(2 * Platform::kClipboardReadSeconds));
    // The game's memory grew by what the field takes and a piece at most,
    // where it grew by the holder's whole text before.
    EXPECT_LT(ProcessMemory("VmHWM"), resident + c.growth);
    // The holder was asked once and let go (the read's window went away).
    EXPECT_EQ(holder.Asked(), 1u);
    if (c.how != ClipboardHolder::Whole(kWhole))
    {
      EXPECT_TRUE(holder.WaitUntilEnded(1));
    }
  }
}

// Reproducer: a paste took the clipboard's answer for text whatever it
// was: an image (image/png) put "\x89PNG" into the field (and a save into
// a data file), a Latin-1 text (STRING) came in as bytes that are no UTF-8
// ("caf? na?ve"), and a number (INTEGER), 16-bit items or increments that
// ended before the bytes they announced pasted nothing without a word.  A
// paste takes text alone: UTF-8 as it is (when it is UTF-8), Latin-1 and
// compound text converted to it; anything else brings nothing, and the
// field (a text field under itself, a name's field where it says a
// refused name) and a WARNING say what it was given.
TEST_F(DesktopClipboard, APasteTakesTextAloneAndSaysWhatElseItWasGiven)
{
  using Reason = Util::PasteRefusal::Reason;
  using TestSupport::ClipboardHolder;
  const TestSupport::TemporaryFolder folder("emberhollow-clipboard");
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  const std::string notUtf8 = "caf\xE9 na\xEFve";
  const std::string holder = "the program that holds it ";
  const struct
  {
    const char* name;
    std::string how;
    // What the paste puts in, or why it puts nothing in (the field's
    // words and the log's).
    std::string pasted;
    Util::PasteRefusal said;
    std::string logged;
  } cases[] = {
    {"an image", ClipboardHolder::Answer("image/png", 8, png), "",
     {Reason::NotText, 8, 0, "image/png"}, holder + "answered with image/png, which is no text"},
    {"a number", ClipboardHolder::Answer("INTEGER", 32, std::string("\0\0\0\x2A", 4)), "",
     {Reason::NotText, 32, 0, "INTEGER"},
     holder + "answered with INTEGER in 32-bit items, which is no text"},
    {"text in 16-bit items",
     ClipboardHolder::Answer("UTF8_STRING", 16, std::string("\0c\0a\0f\0\xE9", 8)), "",
     {Reason::NotText, 16, 0, "UTF8_STRING"},
     holder + "answered with UTF8_STRING in 16-bit items, which is no text"},
    {"increments ended before what they announced", ClipboardHolder::Cut(1000, 100), "",
     {Reason::CutShort, 100, 1000}, holder + "ended it after 100 of the 1000 bytes it announced"},
    {"UTF-8 that is none", ClipboardHolder::Answer("UTF8_STRING", 8, notUtf8), "",
     {Reason::NotUtf8, 3, 0,
      "the byte \\xE9, which begins a UTF-8 character of three bytes, but its second byte is "
      "missing: in its place stands \" \", which continues no character"},
     "it is no UTF-8 (at byte offset 3 it holds the byte \\xE9, which begins a UTF-8 character "
     "of three bytes, but its second byte is missing: in its place stands \" \", which "
     "continues no character)"},
    {"Latin-1", ClipboardHolder::Answer("STRING", 8, notUtf8), "caf\xC3\xA9 na\xC3\xAFve", {},
     ""},
    {"compound text", ClipboardHolder::Answer("COMPOUND_TEXT", 8, notUtf8),
     "caf\xC3\xA9 na\xC3\xAFve", {}, ""},
    {"UTF-8 of a media type",
     ClipboardHolder::Answer("text/plain;charset=utf-8", 8, "Ember" + kFire), "Ember" + kFire, {},
     ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const ClipboardHolder held(m_Screen->Display(), c.how, folder / "holder.txt");
    ASSERT_TRUE(held.WaitUntilHolding());
    m_Text = "Hi";
    m_Name = "Crate";
    m_NoteSeen.reset();
    Frame();
    const std::string log = TestSupport::CaptureLog([&] {
      ASSERT_TRUE(Sign().Paste(Frames(), true));
      ASSERT_TRUE(Name().Paste(Frames()));
    });
    EXPECT_EQ(m_Text, "Hi" + c.pasted) << Util::ShownText(m_Text);
    EXPECT_EQ(m_Name, c.said.Refused() ? "Crate" : c.pasted) << Util::ShownText(m_Name);
    EXPECT_EQ(m_NoteSeen.has_value(), c.said.Refused());
    if (c.said.Refused())
    {
      EXPECT_EQ(m_NoteSaid.Text(), c.said.Text());
      EXPECT_EQ(m_NameFault.Reason(), c.said.Text());
    }
    const std::string warning =
      "[WARNING] The clipboard's text could not be read: " + c.logged + "; nothing was pasted.";
    EXPECT_EQ(TestSupport::Occurrences(log, c.said.Refused() ? warning : "[WARNING]"),
              c.said.Refused() ? 2u : 0u)
      << log;
    EXPECT_EQ(held.Asked(), 2u);
  }
}
