// The GUI's set-up (its memory from the program's allocator, its layout
// file in the application-data folder, read and written by the editor
// whole or not at all, nothing shown for widgets drawn outside every
// window) and the editor's text and float fields.
#include "EditorTestSupport.h"

#include "core/FieldStandIns.h"
#include "core/Files.h"
#include "core/MemoryManager.h"
#include "core/Utf8.h"
#include "editor/EditorGui.h"
#include "editor/EditorLayout.h"
#include "platform/StopSignal.h"
#include "platform/Window.h"
#include "reflection/TextWidgets.h"
#include "support/EngineHelpers.h"
#include "support/GuiContext.h"
#include "support/GuiItems.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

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

// Three fields, as an object's panel shows two signs' texts and a plain
// text; the texts are the callers'.
struct SignFields
{
  std::string signA;
  std::string signB;
  std::string plain;

  void Frame()
  {
    FieldFrame([this] {
      EditorGui::InputText("SignA", signA);
      EditorGui::InputText("SignB", signB);
      EditorGui::InputText("Plain", plain);
      return false;
    });
  }
  std::function<void()> Frames()
  {
    return [this] { Frame(); };
  }
  bool Copy(const char* field) { return TestSupport::GuiItem("Fields", {field}).Copy(Frames()); }
  bool Paste(const char* field, bool atEnd = false)
  {
    return TestSupport::GuiItem("Fields", {field}).Paste(Frames(), atEnd);
  }
};

const std::string kFire = "\xF0\x9F\x94\xA5";
const std::string kSmile = "\xF0\x9F\x98\x80";
const std::string kFirstStandIn = "\xEE\x80\x80"; // U+E000

// A context made by the program's own set-up, destroyed at the end.
class ProgramGui : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TestSupport::RetryingDataHome("emberhollow-editor-home");
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    std::filesystem::remove(LayoutFile());
    EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
  }
  void TearDown() override
  {
    EditorGui::Shutdown();
    std::filesystem::remove(LayoutFile());
  }

  static std::string LayoutFile() { return Util::GetAppDataDirectory() + "imgui.ini"; }
  // One frame with the window "Kept" at the place (on its first frame) and
  // of the size.
  static void KeptWindowFrame(const ImVec2& place = ImVec2(-1.0f, -1.0f))
  {
    ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
    if (place.x >= 0.0f)
      ImGui::SetNextWindowPos(place, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Kept");
    ImGui::End();
    ImGui::Render();
  }
  static ImVec2 KeptPlace() { return ImGui::FindWindowByName("Kept")->Pos; }
  static ino_t Inode(const std::string& path)
  {
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  }
  // Files left beside the layout file (a temporary one of a write).
  static std::vector<std::string> LeftBeside()
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Util::GetAppDataDirectory()))
    {
      const std::string name = entry.path().filename().string();
      if (name != "imgui.ini" && name.rfind("imgui.ini", 0) == 0)
        names.push_back(name);
    }
    return names;
  }
};
}

TEST_F(ProgramGui, TheGuisMemoryComesFromTheProgramsAllocator)
{
  Engine::MemoryManager& manager = Engine::MemoryManager::Global();
  ImGuiContext* context = ImGui::GetCurrentContext();
  void* block = ImGui::MemAlloc(100);
#if defined(EMBERHOLLOW_SYSTEM_MALLOC)
  // Every allocation goes to malloc in this build, the GUI's as well.
  EXPECT_EQ(manager.ClassOf(context), -1);
  EXPECT_EQ(manager.ClassOf(block), -1);
#else
  // The context, its font atlas and what it asks for later are the
  // manager's blocks.
  EXPECT_TRUE(manager.InUse(context));
  EXPECT_TRUE(manager.InUse(ImGui::GetIO().Fonts));
  EXPECT_TRUE(manager.InUse(block));
  ImGui::MemFree(block);
  EXPECT_FALSE(manager.InUse(block));
  block = nullptr;
#endif
  ImGui::MemFree(block);
}

// The editor's fields copy to and paste from the desktop's clipboard (the
// GUI kept a clipboard of its own, so text never left the game).
TEST_F(ProgramGui, TheFieldsCopyToAndPasteFromTheDesktopsClipboard)
{
  // The video system (and with it the clipboard) lives while the window does.
  const Platform::Window window{Platform::WindowDesc{}};
  ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
  ImGui::Render();
  SignFields fields{"Ember" + kFire + "hollow", "Hi" + kSmile, "Plain"};
  fields.Frame();
  ASSERT_TRUE(fields.Copy("SignA"));
  EXPECT_EQ(Platform::ReadClipboardText(fields.signA.size()).text, fields.signA);
  ASSERT_TRUE(Platform::SetClipboardText("from " + kSmile + " elsewhere"));
  ASSERT_TRUE(fields.Paste("Plain"));
  EXPECT_EQ(fields.plain, "from " + kSmile + " elsewhere");
}

TEST_F(ProgramGui, TheLayoutIsReadBackAndWrittenWholeInPlaceOfTheOldFile)
{
  // The GUI library keeps no file of its own.
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  EXPECT_EQ(EditorGui::LayoutPath(), LayoutFile());
  KeptWindowFrame(ImVec2(120.0f, 80.0f));
  KeptWindowFrame();
  EditorGui::Shutdown();
  const std::string first = TestSupport::ReadFile(LayoutFile());
  EXPECT_NE(first.find("[Window][Kept]\nPos=120,80\nSize=200,100\n"), std::string::npos) << first;
  const ino_t firstInode = Inode(LayoutFile());
  ASSERT_NE(firstInode, 0u);

  // The next run reads it: the window stands where it was left.
  EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
  KeptWindowFrame();
  EXPECT_EQ(KeptPlace().x, 120.0f);
  EXPECT_EQ(KeptPlace().y, 80.0f);

  // Moved and written again: a new file took the old one's name.
  ImGui::SetWindowPos("Kept", ImVec2(300.0f, 150.0f));
  KeptWindowFrame();
  EditorGui::Shutdown();
  const std::string second = TestSupport::ReadFile(LayoutFile());
  EXPECT_NE(second.find("[Window][Kept]\nPos=300,150\n"), std::string::npos) << second;
  EXPECT_NE(Inode(LayoutFile()), firstInode);
  EXPECT_TRUE(LeftBeside().empty());

  EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
}

TEST_F(ProgramGui, ALayoutWriteCutShortLeavesTheFileBeforeItWhole)
{
  KeptWindowFrame(ImVec2(120.0f, 80.0f));
  EditorGui::Shutdown();
  const std::string before = TestSupport::ReadFile(LayoutFile());
  ASSERT_NE(before.find("Pos=120,80"), std::string::npos) << before;

  // The next layout is larger than the files the process may write (as a
  // full disk cuts a write short).
  EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
  ASSERT_TRUE(EditorGui::NewFrame(1.0f / 60.0f));
  for (int i = 0; i < 200; ++i)
  {
    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin(("Window number " + std::to_string(i)).c_str());
    ImGui::End();
  }
  ImGui::Render();
  ImGui::SetWindowPos("Kept", ImVec2(300.0f, 150.0f));
  KeptWindowFrame();

  struct rlimit limit
  {
  };
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit small = {before.size() + 64, limit.rlim_max};
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EditorGui::Shutdown();
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(TestSupport::ReadFile(LayoutFile()), before);
  EXPECT_TRUE(LeftBeside().empty());
  EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
}

// A layout of many window sections (the GUI library would match each
// against all before it) is read up to the most it takes, with one WARNING
// naming the file, and written again no larger than it was.
TEST_F(ProgramGui, ALayoutOfManySectionsIsReadUpToTheMostAndNeverWrittenLarger)
{
  EditorGui::Shutdown();
  std::string text;
  for (std::size_t i = 0; i < 3 * EditorLayout::kMostSections; ++i)
    text += "[Window][Window " + std::to_string(i) + "]\nPos=10,20\nSize=30,40\nCollapsed=0\n\n";
  TestSupport::WriteFile(LayoutFile(), text);
  const std::string log =
    TestSupport::CaptureLog([] { EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f); });
  KeptWindowFrame();
  EditorGui::Shutdown();
  EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);

  EXPECT_NE(log.find("[WARNING] The editor's layout file " + LayoutFile() + " holds more than " +
                     std::to_string(EditorLayout::kMostSections) + " sections; the " +
                     std::to_string(2 * EditorLayout::kMostSections) +
                     " after them are left out, and the file is written again without them."),
            std::string::npos)
    << log;
  const std::string written = TestSupport::ReadFile(LayoutFile());
  EXPECT_LE(written.size(), text.size());
  EXPECT_NE(written.find("[Window][Window 0]\nPos=10,20\nSize=30,40\n"), std::string::npos);
  EXPECT_EQ(written.find("[Window][Window " + std::to_string(EditorLayout::kMostSections) + "]"),
            std::string::npos);
  EXPECT_NE(written.find("[Window][Kept]"), std::string::npos);
}

// The sections the GUI library is handed: every section up to the most
// different headers, a header repeated counting once; one WARNING names the
// file when sections are left out.
TEST(EditorLayoutSections, SectionsPastTheMostHeadersAreLeftOutWithOneWarning)
{
  const std::size_t most = EditorLayout::kMostSections;
  std::string many;
  for (std::size_t i = 0; i < most; ++i)
    many += "[Window][W" + std::to_string(i) + "]\nPos=1,2\n";
  const std::string repeated = "[Window][W0]\nPos=5,6\n";
  const struct
  {
    std::string text;
    std::string kept;
    std::size_t leftOut;
  } cases[] = {
    {"[Window][A]\nPos=1,2\n\n[Table][0x1]\nColumn 0 Width=4\n",
     "[Window][A]\nPos=1,2\n\n[Table][0x1]\nColumn 0 Width=4\n", 0},
    {"[Window][A]\nPos=1,2", "[Window][A]\nPos=1,2\n", 0},
    {many + repeated, many + repeated, 0},
    {many + "[Window][Past]\nPos=3,4\n" + repeated + "[Window][Later]\n", many + repeated, 2},
  };
  for (const auto& c : cases)
  {
    std::string kept;
    const std::string log = TestSupport::CaptureLog(
      [&] { kept = EditorLayout::SectionsToRead(c.text, "/home/u/imgui.ini"); });
    EXPECT_TRUE(kept == c.kept) << c.text.substr(0, 60);
    EXPECT_EQ(log.find("[WARNING] The editor's layout file /home/u/imgui.ini holds more than " +
                       std::to_string(most) + " sections; the " + std::to_string(c.leftOut) +
                       " after them are left out"),
              c.leftOut > 0 ? 0u : std::string::npos)
      << log;
  }
}

// A stop signal during the read of a long layout ends the read between its
// sections; the file, read only in part, is left as it is at the end.
TEST_F(ProgramGui, AStopSignalEndsTheReadOfALongLayoutAndTheFileIsLeftAsItIs)
{
  EditorGui::Shutdown();
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "[Window][Window number " + std::to_string(i) + "]\nPos=10,10\nSize=50,50\n\n";
  TestSupport::WriteFile(LayoutFile(), text);
  const ino_t inode = Inode(LayoutFile());

  Platform::StopSignal::Request();
  const std::string log =
    TestSupport::CaptureLog([] { EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f); });
  Platform::StopSignal::Acknowledge();
  EXPECT_NE(log.find("[INFO] The editor's layout file " + LayoutFile() +
                     " is not read whole: a stop signal ends the game. The file is left as it "
                     "is."),
            std::string::npos)
    << log;
  EXPECT_EQ(ImGui::FindWindowSettings(ImHashStr("Window number 4999")), nullptr);

  KeptWindowFrame(ImVec2(120.0f, 80.0f));
  EditorGui::Shutdown();
  EXPECT_EQ(TestSupport::ReadFile(LayoutFile()), text);
  EXPECT_EQ(Inode(LayoutFile()), inode);
  EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
}

TEST_F(ProgramGui, TheLayoutFileLivesInTheApplicationDataFolderAndTheOffsetIsNoClickTime)
{
  const ImGuiIO& io = ImGui::GetIO();
  EXPECT_EQ(EditorGui::LayoutPath(), Util::GetAppDataDirectory() + "imgui.ini");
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

// Reproducer: typed over a text holding an emoji (a character beyond
// U+FFFF, which the GUI shows by a shorter stand-in), the field gave the
// text typed with a zero byte after it, and a name typed there was no name.
TEST(EditorFields, TypingOverATextWithAnEmojiGivesExactlyTheTextTyped)
{
  const TestSupport::GuiContext gui;
  for (const std::string before : {"\xF0\x9F\x93\xA6", "Box\xF0\x9F\x93\xA6\xF0\x9F\x93\xA6"})
  {
    std::string text = before;
    const auto frame = [&text] {
      FieldFrame([&text] { return EditorGui::InputText("Name", text); });
    };
    frame();
    ASSERT_TRUE(TestSupport::GuiItem("Fields", {"Name"}).Type("Spare", frame));
    EXPECT_EQ(text, "Spare") << before;
  }
}

// The field holds characters only up to U+FFFF, and UTF-8 text only: an
// emoji, a byte that is no UTF-8 (a Latin-1 name) and a zero byte stand in
// it for themselves, so that typing beside them changes only what was typed
// (the GUI made an emoji U+FFFD, and a Latin-1 byte ended the game at its
// assertion).
TEST(EditorFields, TypingBesideCharactersTheFieldCannotHoldKeepsThem)
{
  const TestSupport::GuiContext gui;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_End] = 35;
  const std::string cases[] = {
    "Ember\xF0\x9F\x94\xA5hollow",
    "\xF0\x9F\x93\xA6"
    "Crate",
    "Caf\xE9",
    "\xE9t\xE9\xFF",
    std::string("a\0b", 3),
    // A character of the field's own stand-ins, written in the text itself.
    "\xEE\x80\x80\xF0\x9F\x93\xA6",
  };
  for (const std::string& before : cases)
  {
    std::string text = before;
    bool changed = false;
    const auto frame = [&text, &changed] {
      changed |= FieldFrame([&text] { return EditorGui::InputText("Name", text); });
    };
    frame();
    EXPECT_FALSE(changed);
    EXPECT_EQ(text, before);
    // Into the field, to its end, and one letter typed.
    FieldFrame([&text] {
      ImGui::SetKeyboardFocusHere();
      return EditorGui::InputText("Name", text);
    });
    frame();
    io.KeysDown[35] = true;
    frame();
    io.KeysDown[35] = false;
    io.AddInputCharacter('!');
    frame();
    EXPECT_TRUE(changed);
    EXPECT_EQ(text, before + "!") << Util::ShownText(before);
    // A second letter, the field still holding the first.
    io.AddInputCharacter('?');
    frame();
    EXPECT_EQ(text, before + "!?") << Util::ShownText(before);
    ImGui::ClearActiveID();
    frame();
    // Typed over whole: exactly the text typed.
    ASSERT_TRUE(TestSupport::GuiItem("Fields", {"Name"}).Type("Spare", frame));
    EXPECT_EQ(text, "Spare") << Util::ShownText(before);
  }
}

// Reproducer: a field holding emoji (shown by stand-ins while edited)
// copied the stand-ins: SignA's text pasted over SignB's gave SignB's own
// emoji in place of SignA's (both fields showed theirs by U+E000), and
// pasted into a plain field it stored U+E000.  A copy carries the text as
// written; a paste puts it in as copied, beside the field's own emoji and
// beside a private-use character that text from elsewhere holds.
TEST(EditorFields, CopyAndPasteCarryTheTextAsWritten)
{
  const TestSupport::GuiContext gui;
  const std::string written = "Ember" + kFire + "hollow";
  SignFields fields{written, "Hi" + kSmile, "Plain"};
  fields.Frame();
  ASSERT_TRUE(fields.Copy("SignA"));
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), written);
  ASSERT_TRUE(fields.Paste("SignB", true));
  EXPECT_EQ(fields.signB, "Hi" + kSmile + written);
  ASSERT_TRUE(fields.Paste("SignB"));
  EXPECT_EQ(fields.signB, written);
  ASSERT_TRUE(fields.Paste("Plain"));
  EXPECT_EQ(fields.plain, written);

  // Text from elsewhere that holds the character of a stand-in.
  const std::string elsewhere = "A" + kFirstStandIn + kSmile;
  ImGui::SetClipboardText(elsewhere.c_str());
  ASSERT_TRUE(fields.Paste("SignB", true));
  EXPECT_EQ(fields.signB, written + elsewhere);
  // Copied from there, it goes on as it was written.
  ASSERT_TRUE(fields.Copy("SignB"));
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), written + elsewhere);
  ASSERT_TRUE(fields.Paste("Plain", true));
  EXPECT_EQ(fields.plain, written + written + elsewhere);
  EXPECT_EQ(fields.signA, written);
}

// Reproducer: a clipboard of megabytes or of 7000 different emoji pasted
// nothing into a field and said nothing.  A field takes a paste whole
// while it can show its text with it (the GUI draws nothing of a text of
// 2 MiB or more), and has stand-ins for its emoji; a paste it does not
// take leaves its text as it was and says why right under it while the
// field keeps the keyboard.
TEST(EditorFields, APasteIsTakenWholeWhileTheFieldShowsItElseTheFieldSaysWhy)
{
  const TestSupport::GuiContext gui;
  const std::size_t shown = Util::FieldStandIns::kShownBytes;
  std::string text;
  std::optional<ImVec2> note;
  std::optional<ImVec2> noteSeen;
  const auto frame = [&] {
    FieldFrame([&text] { return EditorGui::InputText("Plain", text); });
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    note = tooltip && tooltip->Active ? std::optional<ImVec2>(tooltip->Pos) : std::nullopt;
    if (note)
      noteSeen = note;
  };
  const TestSupport::GuiItem plain("Fields", {"Plain"});
  // The window's first frame draws less than the next.
  frame();
  frame();
  const int empty = TestSupport::GuiItem::DrawnVertices("Fields");
  // The GUI's own limit: a text one byte longer than the field shows
  // draws as an empty field.
  text.assign(shown + 1, 'e');
  frame();
  EXPECT_EQ(TestSupport::GuiItem::DrawnVertices("Fields"), empty);
  text.clear();
  frame();
  ImRect rect;
  ASSERT_TRUE(plain.Find(frame, rect));

  std::string many;
  for (std::uint32_t code = 0x20000; code < 0x20000 + 7000; ++code)
    Util::AppendUtf8(many, code);
  const struct
  {
    const char* name;
    std::string pasted;
    bool taken;
  } cases[] = {
    {"as long as the field shows", std::string(shown, 'e'), true},
    {"a byte more", "e", false},
    {"7000 different emoji", many, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string before = text;
    noteSeen.reset();
    ImGui::SetClipboardText(c.pasted.c_str());
    ASSERT_TRUE(plain.Paste(frame, true));
    EXPECT_TRUE(text == (c.taken ? before + c.pasted : before)) << text.size();
    EXPECT_GT(TestSupport::GuiItem::DrawnVertices("Fields"), empty);
    EXPECT_EQ(noteSeen.has_value(), !c.taken);
    if (noteSeen)
    {
      EXPECT_FLOAT_EQ(noteSeen->x, rect.Min.x);
      EXPECT_FLOAT_EQ(noteSeen->y, rect.Max.y);
    }
    // Left, the field says nothing.
    EXPECT_FALSE(note);
  }
}

// Reproducer: the GUI takes what follows "##" in a label for a hidden id,
// so that an archetype "Crate##2" showed as a second "Crate" in a list and
// "##" as an empty row.  A name shows as its whole text in a list (closed
// and open), a header and a button: it draws as many characters as a name
// of as many plain ones (the bytes of a name that is not UTF-8 escaped).
TEST(EditorLists, ANameShowsAsItsWholeText)
{
  const TestSupport::GuiContext gui;
  const struct
  {
    std::string name;
    std::string plain;
  } cases[] = {
    {"Crate##2", "CrateXX2"},
    {"##", "XX"},
    {"a###b", "aXXXb"},
    {"Caf\xE9", "CafXXXX"},
  };
  const auto listed = [](const std::string& name) {
    return std::vector<std::string>{"Barrel", name, "Torch"};
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.plain);
    const auto drawn = [&](const std::string& name) {
      int chosen = 1;
      const std::vector<std::string> names = listed(name);
      const auto frame = [&] {
        FieldFrame([&] {
          Meta::Widgets::TextCombo("List", chosen, static_cast<int>(names.size()),
                                   [&names](int i) { return names[std::size_t(i)]; });
          Meta::Widgets::TextCollapsingHeader(name);
          return Meta::Widgets::TextButton(name);
        });
      };
      frame();
      frame();
      const std::vector<int> vertices{
        TestSupport::GuiItem::DrawnVertices("Fields"),
        TestSupport::GuiItem("Fields", {"List"}).OpenListVertices(frame)};
      // An entry is chosen by its index and its text.
      EXPECT_TRUE(TestSupport::GuiItem("Fields", {"List"}).Click(frame));
      EXPECT_TRUE(
        TestSupport::GuiItem(TestSupport::GuiItem::kListPopup, {2, "Torch"}).Click(frame));
      EXPECT_EQ(chosen, 2);
      return vertices;
    };
    const std::vector<int> plain = drawn(c.plain);
    ASSERT_GT(plain.at(1), 0);
    EXPECT_EQ(drawn(c.name), plain);
  }
}

// Reproducer: two names that end alike after "###" ("A###1", "B###1": the
// GUI takes "###1" for the whole id) were one widget: a click on one header
// opened both, a click on one button pressed the other's.  Each name's
// header and button is its own.
TEST(EditorLists, NamesThatEndAlikeAfterThreeHashesAreWidgetsOfTheirOwn)
{
  const TestSupport::GuiContext gui;
  const std::string names[] = {"A###1", "B###1"};
  bool open[2] = {false, false};
  bool pressed[2] = {false, false};
  const auto frame = [&] {
    FieldFrame([&] {
      for (int i = 0; i < 2; ++i)
        open[i] = Meta::Widgets::TextCollapsingHeader(names[i]);
      ImGui::PushID("Buttons");
      for (int i = 0; i < 2; ++i)
        pressed[i] |= Meta::Widgets::TextButton(names[i]);
      ImGui::PopID();
      return false;
    });
  };
  frame();
  const auto header = [](const std::string& name) {
    return TestSupport::GuiItem("Fields", {Meta::Widgets::TextId(name).c_str()});
  };
  const auto button = [](const std::string& name) {
    return TestSupport::GuiItem("Fields", {"Buttons", Meta::Widgets::TextId(name).c_str()});
  };
  ASSERT_TRUE(header(names[0]).Click(frame));
  EXPECT_TRUE(open[0]);
  EXPECT_FALSE(open[1]);
  ASSERT_TRUE(button(names[1]).Click(frame));
  EXPECT_FALSE(pressed[0]);
  EXPECT_TRUE(pressed[1]);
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
