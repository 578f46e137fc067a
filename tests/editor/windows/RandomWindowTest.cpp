// The random presets: the presets file read and written (comment lines kept,
// a backup before each save that writes, no write and no backup without a
// change, the sample's own file and a hand-written one changed only where
// they changed, a file that does not read whole left alone,
// names that would not read back refused), the list kept in step with the
// presets through the window's actions, and the draws that vary a placed
// object.
#include "editor/RandomWindow.h"
#include "components/Light.h"
#include "components/Mesh.h"
#include "core/NameRule.h"
#include "core/Random.h"
#include "core/Utf8.h"
#include "editor/ConfirmationDialog.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/Serializer.h"
#include "support/EngineHelpers.h"
#include "support/GuiContext.h"
#include "support/GuiItems.h"
#include "support/ShapedWords.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class RandomWindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Saving backs the file up into the application-data folder: a
    // temporary one, whose reports stay on.
    TestSupport::RetryingDataHome("eh-random-presets-home");
    m_Folder = TestSupport::MakeTemporaryFolder("eh-random-presets");
  }
  void TearDown() override { std::filesystem::remove_all(m_Folder); }

  std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

  // A window whose presets come from the text (no file: the default preset).
  void Load(RandomWindow& window, const std::string* text)
  {
    const std::string path = PathOf("RandomPresets.txt");
    if (text)
      TestSupport::WriteFile(path, *text);
    window.LoadPresets(path);
  }

  std::string m_Folder;
};

// The sample's own presets file (a copy of it), read by a window drawn as
// the editor draws it, with every section of the current preset open:
// what a person sees and clicks.
class SamplePresetsTest : public RandomWindowTest
{
protected:
  void SetUp() override
  {
    RandomWindowTest::SetUp();
    m_Path = PathOf("RandomPresets.txt");
    m_Sample =
      TestSupport::ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/RandomPresets.txt");
    ASSERT_FALSE(m_Sample.empty());
    TestSupport::WriteFile(m_Path, m_Sample);
    // An hour old, so that a write shows in its time.
    m_Time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(m_Path, m_Time);
    m_Window.LoadPresets(m_Path);
    ASSERT_TRUE(m_Window.IsReadWhole());
    m_Gui = std::make_unique<TestSupport::GuiContext>();
    Draw();
    for (const char* section :
         {"Rotation", "Scale", "Mesh Diffuse", "Mesh Specular", "Light Diffuse", "Light Specular"})
      TestSupport::GuiItem::OpenHeader("Random", section);
    Draw();
  }
  void TearDown() override
  {
    m_Gui.reset();
    RandomWindowTest::TearDown();
  }

  // The test begins again on a fresh copy of the file.
  void Restart()
  {
    TearDown();
    SetUp();
  }
  void Draw()
  {
    TestSupport::GuiContext::WindowFrame("Random", 0, [this] {
      m_Window.Draw();
      return false;
    });
  }
  const std::function<void()> m_Draw = [this] { Draw(); };
  // Chooses the preset at the index of the "Presets" list and draws it.
  void Choose(int index)
  {
    m_Window.SelectPreset(index);
    for (int frame = 0; frame < 3; ++frame)
      Draw();
  }
  bool Click(const std::vector<TestSupport::GuiItem::Part>& path)
  {
    return TestSupport::GuiItem("Random", path).Click(m_Draw);
  }

  std::string m_Path;
  std::string m_Sample;
  std::filesystem::file_time_type m_Time;
  RandomWindow m_Window;
  std::unique_ptr<TestSupport::GuiContext> m_Gui;
};

// The sample's presets write their entries in another order than the
// window's writer does (Rotation first), so that a save that wrote what it
// read rewrote them all in reverse and made a backup.  Shown with every
// section of each preset open and saved twice, the file is neither written
// nor backed up.
TEST_F(SamplePresetsTest, ASaveWithoutAChangeNeitherWritesNorBacksUpTheFile)
{
  for (const int preset : {1, 0})
  {
    Choose(preset);
    ASSERT_TRUE(Click({"Save"}));
    EXPECT_EQ(TestSupport::ReadFile(m_Path), m_Sample);
    EXPECT_EQ(std::filesystem::last_write_time(m_Path), m_Time);
    EXPECT_TRUE(TestSupport::BackupsOf(m_Path).empty());
  }
}

// A save after a change writes the file as it was but for what changed,
// each preset's entries in the file's order, after a backup of the file as
// it was.  Undone in the window, the change leaves nothing to write.
TEST_F(SamplePresetsTest, ASaveAfterAChangeRewritesOnlyWhatChangedInTheFilesOrder)
{
  const auto replaced = [this](const std::string& from, const std::string& to) {
    std::string text = m_Sample;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct
  {
    const char* what;
    std::function<void()> change;
    std::string expected;
  } cases[] = {
    {"Varied's rotation set to Both",
     [this] {
       Choose(0);
       ASSERT_TRUE(Click({"Rotation", "Both"}));
     },
     replaced("Varied \n{\n  Rotation\n  {\n    1\n", "Varied \n{\n  Rotation\n  {\n    3\n")},
    {"Warm's second scale removed",
     [this] {
       Choose(1);
       ASSERT_TRUE(Click({"Scale", 1, "Remove"}));
     },
     replaced("      { 1 1 1 },\n      { 1.2 1.2 1.2 },\n", "      { 1 1 1 },\n")},
    {"Varied deleted", [this] { m_Window.DeletePreset("Varied", 0); },
     m_Sample.substr(m_Sample.find("Warm \n"))},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Restart());
    c.change();
    ASSERT_TRUE(Click({"Save"}));
    EXPECT_EQ(TestSupport::ReadFile(m_Path), c.expected);
    const std::vector<std::string> backups = TestSupport::BackupsOf(m_Path);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(TestSupport::ReadFile(backups.front()), m_Sample);
    // Read again, it is what the window holds: saved again, nothing more.
    RandomWindow again;
    again.LoadPresets(m_Path);
    EXPECT_EQ(again.GetPresetsText(), c.expected);
    std::filesystem::last_write_time(m_Path, m_Time);
    ASSERT_TRUE(Click({"Save"}));
    EXPECT_EQ(std::filesystem::last_write_time(m_Path), m_Time);
    EXPECT_EQ(TestSupport::BackupsOf(m_Path), backups);
  }

  // A change taken back before the save leaves nothing to write.
  ASSERT_NO_FATAL_FAILURE(Restart());
  Choose(0);
  ASSERT_TRUE(Click({"Rotation", "Both"}));
  ASSERT_TRUE(Click({"Rotation", "Rotation Range"}));
  ASSERT_TRUE(Click({"Save"}));
  EXPECT_EQ(std::filesystem::last_write_time(m_Path), m_Time);
  EXPECT_TRUE(TestSupport::BackupsOf(m_Path).empty());
}

// A Save after a Copy, a New or a Rename changes only the lines of that
// preset; every other line stays where it was, in the sample (whose presets
// stand in ascending byte order of their names) as in a file a person
// ordered by hand.  A copy is its source's block under the new name, its
// entries in the source's order (they were written in the reverse order);
// a new preset goes after the last preset whose name comes before its own
// (a copy of Warm, `Warm🔥`, after the last one; a copy and a New did move
// a hand-ordered file's presets into byte order, and their blank lines with
// them); a renamed preset keeps its place.
TEST_F(SamplePresetsTest, ASaveAfterACopyANewOrARenameChangesOnlyThatPresetsLines)
{
  // The text of the preset's block in the text: from after its name up to
  // its "}".
  const auto blockOf = [](const std::string& text, const std::string& name) {
    const std::size_t at = text.rfind(name + " \n{\n");
    EXPECT_NE(at, std::string::npos) << name;
    const std::size_t start = at + name.size();
    return text.substr(start, text.find("\n}\n", start) + 2 - start);
  };
  // The text with the lines inserted before the line that begins with the
  // name (at the end for none).
  const auto inserted = [](const std::string& text, const std::string& lines,
                           const std::string& before) {
    std::string result = text;
    const std::size_t at = before.empty() ? text.size() : text.find("\n" + before + " \n") + 1;
    return result.insert(at, lines);
  };
  const std::string fire = "Warm\xF0\x9F\x94\xA5";
  // The issue's own file: `Warm🔥` at the top, a blank line before Varied.
  const std::string handOrdered = fire + blockOf(m_Sample, "Warm") + "\n\n" + m_Sample;
  const auto press = [this](const char* button, const std::string& name) {
    m_Window.SetPresetName(name);
    ASSERT_TRUE(Click({button}));
    ConfirmationDialog& dialog = ConfirmationDialog::Get();
    ASSERT_TRUE(dialog.IsRequested());
    dialog.AnswerYes();
    // The question goes with the next frame that draws it.
    TestSupport::GuiContext::WindowFrame("Random", 0, [this] {
      m_Window.Draw();
      ConfirmationDialog::Get().Draw();
      return false;
    });
    ASSERT_FALSE(dialog.IsRequested());
  };
  RandomWindow fresh;
  fresh.LoadPresets(PathOf("None.txt"));
  fresh.NewPreset("Zed");
  const std::string newZed = fresh.GetPresetsText();
  ASSERT_EQ(newZed.rfind("Zed \n{\n  LightSpecular\n", 0), 0u) << newZed;

  const struct
  {
    const char* what;
    std::string file;
    int selected;
    const char* button;
    std::string name;
    std::string expected;
  } cases[] = {
    {"Warm copied as Warm\xF0\x9F\x94\xA5", m_Sample, 1, "Copy", fire,
     m_Sample + fire + blockOf(m_Sample, "Warm") + "\n"},
    {"Varied of a hand-ordered file copied as Varied2", handOrdered, 1, "Copy", "Varied2",
     inserted(handOrdered, "Varied2" + blockOf(m_Sample, "Varied") + "\n", "Warm")},
    {"Warm of a hand-ordered file copied as Ash", handOrdered, 2, "Copy", "Ash",
     "Ash" + blockOf(m_Sample, "Warm") + "\n" + handOrdered},
    {"a new Zed in a hand-ordered file", handOrdered, 0, "New", "Zed", handOrdered + newZed},
    {"Varied renamed Zed", m_Sample, 0, "Rename", "Zed",
     "Zed" + m_Sample.substr(std::string("Varied").size())},
    {"Warm\xF0\x9F\x94\xA5 of a hand-ordered file renamed Ash", handOrdered, 0, "Rename", "Ash",
     "Ash" + handOrdered.substr(fire.size())},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Restart());
    TestSupport::WriteFile(m_Path, c.file);
    m_Window.LoadPresets(m_Path);
    ASSERT_TRUE(m_Window.IsReadWhole());
    Choose(c.selected);
    ASSERT_NO_FATAL_FAILURE(press(c.button, c.name));
    ASSERT_TRUE(Click({"Save"}));
    EXPECT_EQ(TestSupport::ReadFile(m_Path), c.expected);
    // Read again and saved again, it changes no byte.
    RandomWindow again;
    again.LoadPresets(m_Path);
    EXPECT_EQ(again.GetPresetsText(), c.expected);
  }
}

// A hand-written preset (entries in an order of its own, one left out, a
// comment inside its block) keeps its block as written where it did not
// change: a changed entry is written anew in its place, an entry it left
// out that now differs is added before its "}".
TEST_F(RandomWindowTest, AHandWrittenPresetKeepsItsBlockButForWhatChanged)
{
  const std::string text = "Hand \n"
                           "{\n"
                           "  // the scale first\n"
                           "  Scale { 1 { 0.5 0.5 0.5 } { } }\n"
                           "  MeshDiffuse\n"
                           "  {\n"
                           "    0\n"
                           "    { 0 0 0 255 }\n"
                           "    {\n"
                           "    }\n"
                           "  }\n"
                           "}\n";
  RandomWindow window;
  Load(window, &text);
  ASSERT_TRUE(window.IsReadWhole());
  RandomPreset& hand = window.GetCurrentPreset();
  hand.m_MeshDiffuse.mode = kRandomGroup;
  hand.m_LightDiffuse.mode = kRandomRange;
  ASSERT_TRUE(window.SavePresets());
  const std::string expected = "Hand \n"
                               "{\n"
                               "  // the scale first\n"
                               "  Scale { 1 { 0.5 0.5 0.5 } { } }\n"
                               "  MeshDiffuse\n"
                               "  {\n"
                               "    2\n"
                               "    { 0 0 0 255 }    \n"
                               "    {\n"
                               "    }\n"
                               "  }\n"
                               "  LightDiffuse\n"
                               "  {\n"
                               "    1\n"
                               "    { 0 0 0 255 }    \n"
                               "    {\n"
                               "    }\n"
                               "  }\n"
                               "}\n";
  EXPECT_EQ(TestSupport::ReadFile(PathOf("RandomPresets.txt")), expected);
  RandomWindow again;
  again.LoadPresets(PathOf("RandomPresets.txt"));
  ASSERT_TRUE(again.IsReadWhole());
  const RandomPreset& read = again.GetPresets().at("Hand");
  EXPECT_EQ(read.m_MeshDiffuse.mode, kRandomGroup);
  EXPECT_EQ(read.m_LightDiffuse.mode, kRandomRange);
  EXPECT_EQ(read.m_Scale.mode, kRandomRange);
  EXPECT_FLOAT_EQ(read.m_Scale.range.y, 0.5f);
}

const std::string kTwoPresets = "b \n"
                                "{\n"
                                "  Scale\n"
                                "  {\n"
                                "    1\n"
                                "    { 0.5 0.5 0.5 }    \n"
                                "    {\n"
                                "    }\n"
                                "  }\n"
                                "}\n"
                                "a \n"
                                "{\n"
                                "  MeshDiffuse\n"
                                "  {\n"
                                "    2\n"
                                "    { 0 0 0 255 }    \n"
                                "    {\n"
                                "      { 255 0 0 255 },\n"
                                "      { 0 0 255 255 }\n"
                                "    }\n"
                                "  }\n"
                                "}\n";

TEST_F(RandomWindowTest, WithoutAFileTheListHoldsOneEmptyNamedPresetAndSaveWritesNothing)
{
  RandomWindow window;
  Load(window, nullptr);
  EXPECT_EQ(window.GetListedNames(), std::vector<std::string>{""});
  EXPECT_EQ(window.GetPresetName(), "");
  ASSERT_TRUE(window.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(PathOf("RandomPresets.txt")), "");
}

// A presets file that is there but cannot be read (here a folder in its
// place) is named with the system's reason, the default preset stands in,
// and "Save" never writes over it.
TEST_F(RandomWindowTest, AFileThatCannotBeReadIsNamedWithTheReasonAndNeverSavedOver)
{
  const std::string path = PathOf("RandomPresets.txt");
  std::filesystem::create_directories(path);
  RandomWindow window;
  const std::string log = TestSupport::CaptureLog([&] { window.LoadPresets(path); });
  EXPECT_NE(log.find("[ERROR] Cannot read the random presets file \"" + path +
                     "\": Is a directory. The default preset stands in"),
            std::string::npos)
    << log;
  EXPECT_EQ(window.GetListedNames(), std::vector<std::string>{""});
  bool saved = true;
  TestSupport::CaptureLog([&] { saved = window.SavePresets(); });
  EXPECT_FALSE(saved);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// The presets are listed in the file's order and saved in it, though it is
// not the byte order of their names; presets made in the window take their
// places in that order ("B" before "a"), which the list shows after a
// restart.
TEST_F(RandomWindowTest, PresetsAreListedAndSavedInTheFilesOrderAndNewOnesInByteOrder)
{
  RandomWindow window;
  Load(window, &kTwoPresets);
  EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(window.GetPresetName(), "b");
  EXPECT_EQ(window.GetCurrentPreset().m_Scale.mode, kRandomRange);
  const RandomPreset& a = window.GetPresets().at("a");
  ASSERT_EQ(a.m_MeshDiffuse.group.size(), 2u);
  EXPECT_FLOAT_EQ(a.m_MeshDiffuse.group[1].b, 1.0f);

  // Saved after a change (a file read and not changed is not written).
  window.GetCurrentPreset().m_Rotation.mode = kRandomBoth;
  ASSERT_TRUE(window.SavePresets());
  const std::string saved = TestSupport::ReadFile(PathOf("RandomPresets.txt"));
  const std::size_t aAt = saved.find("a \n{\n");
  EXPECT_LT(saved.find("b \n{\n"), aAt);
  EXPECT_EQ(saved.substr(aAt), kTwoPresets.substr(kTwoPresets.find("a \n{\n")));

  // Loading what was saved and saving again changes no byte.
  RandomWindow again;
  again.LoadPresets(PathOf("RandomPresets.txt"));
  EXPECT_EQ(again.GetListedNames(), (std::vector<std::string>{"b", "a"}));
  ASSERT_TRUE(again.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(PathOf("RandomPresets.txt")), saved);

  // Presets made in the window: upper case sorts first.
  RandomWindow made;
  made.LoadPresets(PathOf("Made.txt"));
  made.NewPreset("a");
  made.NewPreset("B");
  EXPECT_EQ(made.GetListedNames(), (std::vector<std::string>{"", "a", "B"}));
  ASSERT_TRUE(made.SavePresets());
  RandomWindow restarted;
  restarted.LoadPresets(PathOf("Made.txt"));
  EXPECT_EQ(restarted.GetListedNames(), (std::vector<std::string>{"B", "a"}));
}

TEST_F(RandomWindowTest, SavedPresetsMatchTheGoldenLayout)
{
  RandomWindow window;
  Load(window, nullptr);
  window.NewPreset("Only");
  RandomPreset& preset = window.GetCurrentPreset();
  preset.m_Rotation.mode = kRandomBoth;
  preset.m_Scale.group = {Math::Vector3D(1, 2, 3), Math::Vector3D(4, 5, 6)};
  ASSERT_TRUE(window.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(PathOf("RandomPresets.txt")),
            TestSupport::ReadFile(std::string(EMBERHOLLOW_TEST_DIR) + "/RandomPresets.golden"));
}

// The text with every line end written as CR LF.
std::string WithCrLf(const std::string& text)
{
  std::string withReturns;
  for (const char c : text)
    withReturns += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return withReturns;
}

// The preset written whole under the name, as the writer writes it.
std::string Whole(const std::string& name, const RandomPreset& preset)
{
  Util::Serializer writer;
  writer.OpenWriteText();
  writer.WriteVariable(name, preset);
  return writer.GetText();
}

// The text with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A hand-written file under a leading comment that names Moss twice: its
// first block gives the scale, its second the mesh colour, both the
// rotation (the reader takes the second's whole, group included).
const std::string kHead = "// Presets of the caves\n// (hand-written)\n\n";
const std::string kMoss = "Moss \n"
                          "{\n"
                          "  Scale\n"
                          "  {\n"
                          "    1\n"
                          "    { 0.5 0.5 0.5 }    \n"
                          "    {\n"
                          "    }\n"
                          "  }\n"
                          "  Rotation { 2 { 0 0 0 } { { 0 90 0 } } }\n"
                          "}\n";
const std::string kStones = "\n"
                            "Stones \n"
                            "{\n"
                            "  Rotation { 0 { 0 0 0 } { } }\n"
                            "}\n";
const std::string kMossAgain = "\n"
                               "// Moss again: its colour\n"
                               "Moss \n"
                               "{\n"
                               "  MeshDiffuse\n"
                               "  {\n"
                               "    2\n"
                               "    { 0 0 0 255 }    \n"
                               "    {\n"
                               "      { 255 0 0 255 }\n"
                               "    }\n"
                               "  }\n"
                               "  Rotation { 1 { 0 0 0 } { } }\n"
                               "} // red\n";
const std::string kEnd = "// the end\n";
const std::string kMossTwice = kHead + kMoss + kStones + kMossAgain + kEnd;

// A Save after a Copy, a Rename, a Delete or a New of another preset
// leaves a preset the file names twice as the file holds it, both blocks
// and the lines above each (it was written once, merged, in the writer's
// order, the lines above both gathered above it); a preset made in the
// window whose name sorts first stands below the file's leading comment
// (it went above it).  With the file's LF or CR LF line ends.
TEST_F(RandomWindowTest, APresetNamedTwiceKeepsBothBlocksWhenAnotherPresetChanges)
{
  RandomWindow fresh;
  fresh.LoadPresets(PathOf("None.txt"));
  fresh.NewPreset("Ash");
  const std::string newAsh = fresh.GetPresetsText();
  const std::string stonesCopy = "Ash" + kStones.substr(std::string("\nStones").size());
  const struct
  {
    const char* what;
    std::function<void(RandomWindow&)> change;
    std::string expected;
  } cases[] = {
    {"Stones copied as Ash", [](RandomWindow& w) { w.CopyPreset("Stones", "Ash"); },
     kHead + stonesCopy + kMoss + kStones + kMossAgain + kEnd},
    {"a new Ash", [](RandomWindow& w) { w.NewPreset("Ash"); },
     kHead + newAsh + kMoss + kStones + kMossAgain + kEnd},
    {"Stones renamed Slate", [](RandomWindow& w) { w.RenamePreset("Stones", 1, "Slate"); },
     kHead + kMoss + Replaced(kStones, "Stones", "Slate") + kMossAgain + kEnd},
    {"Stones deleted", [](RandomWindow& w) { w.DeletePreset("Stones", 1); },
     kHead + kMoss + kMossAgain + kEnd},
  };
  const std::string path = PathOf("RandomPresets.txt");
  for (const bool windows : {false, true})
    for (const auto& c : cases)
    {
      SCOPED_TRACE(std::string(c.what) + (windows ? ", CR LF" : ", LF"));
      const std::string file = windows ? WithCrLf(kMossTwice) : kMossTwice;
      RandomWindow window;
      Load(window, &file);
      ASSERT_TRUE(window.IsReadWhole());
      EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"Moss", "Stones"}));
      EXPECT_EQ(window.GetPresetsText(), file);
      const std::string moss = Whole("Moss", window.GetPresets().at("Moss"));
      c.change(window);
      ASSERT_TRUE(window.SavePresets());
      EXPECT_EQ(TestSupport::ReadFile(path), windows ? WithCrLf(c.expected) : c.expected);

      // Read again: Moss as it was, and nothing more to write.
      RandomWindow again;
      again.LoadPresets(path);
      ASSERT_TRUE(again.IsReadWhole());
      EXPECT_EQ(Whole("Moss", again.GetPresets().at("Moss")), moss);
      EXPECT_EQ(again.GetPresetsText(), TestSupport::ReadFile(path));
    }
}

// An edit of a preset the file names twice is written where the reader
// takes it from, the rest of both blocks as the file holds them: a setting
// in the last block that gives it (what the first gives of a setting both
// give stays as written), a setting neither gives at the end of the last.
// A Rename renames both blocks; a Delete drops both with their lines, the
// file's leading comment staying; a Copy is written whole.  A block whose entries cannot be told
// apart (one given twice) takes no edit: the preset is written whole once,
// in its first place, the lines above both blocks above it.
TEST_F(RandomWindowTest, AnEditOfAPresetNamedTwiceIsWrittenWhereTheReaderTakesIt)
{
  const std::string path = PathOf("RandomPresets.txt");
  RandomWindow read;
  Load(read, &kMossTwice);
  ASSERT_TRUE(read.IsReadWhole());
  const RandomPreset& moss = read.GetPresets().at("Moss");
  EXPECT_EQ(moss.m_Scale.mode, kRandomRange);
  EXPECT_EQ(moss.m_MeshDiffuse.mode, kRandomGroup);
  EXPECT_EQ(moss.m_Rotation.mode, kRandomRange);
  EXPECT_TRUE(moss.m_Rotation.group.empty());

  const struct
  {
    const char* what;
    std::function<void(RandomWindow&)> change;
    std::string expected;
    // The name of the edited preset afterwards; none when it is gone.
    std::string name;
  } cases[] = {
    {"the scale, given by the first block, set to Both",
     [](RandomWindow& w) { w.GetCurrentPreset().m_Scale.mode = kRandomBoth; },
     kHead + Replaced(kMoss, "    1\n", "    3\n") + kStones + kMossAgain + kEnd, "Moss"},
    {"the mesh colour, given by the second block, set to Range",
     [](RandomWindow& w) { w.GetCurrentPreset().m_MeshDiffuse.mode = kRandomRange; },
     kHead + kMoss + kStones + Replaced(kMossAgain, "    2\n", "    1\n") + kEnd, "Moss"},
    {"the light colour, given by neither block, set to Range",
     [](RandomWindow& w) { w.GetCurrentPreset().m_LightDiffuse.mode = kRandomRange; },
     kHead + kMoss + kStones +
       Replaced(kMossAgain, "} // red",
                "  LightDiffuse\n  {\n    1\n    { 0 0 0 255 }    \n    {\n    }\n  }\n} // red") +
       kEnd,
     "Moss"},
    {"the rotation, given by both blocks, set to None",
     [](RandomWindow& w) { w.GetCurrentPreset().m_Rotation.mode = kRandomNone; },
     kHead + kMoss + kStones +
       Replaced(kMossAgain, "Rotation { 1 { 0 0 0 } { } }",
                "Rotation\n  {\n    0\n    { 0 0 0 }    \n    {\n    }\n  }") +
       kEnd,
     "Moss"},
    {"renamed Lichen", [](RandomWindow& w) { w.RenamePreset("Moss", 0, "Lichen"); },
     kHead + Replaced(kMoss, "Moss", "Lichen") + kStones +
       Replaced(kMossAgain, "Moss \n", "Lichen \n") + kEnd,
     "Lichen"},
    {"deleted", [](RandomWindow& w) { w.DeletePreset("Moss", 0); }, kHead + kStones + kEnd, ""},
    {"copied as Mud, written whole after the last Moss (neither block alone is the preset)",
     [](RandomWindow& w) { w.CopyPreset("Moss", "Mud"); },
     kHead + kMoss + kStones + kMossAgain + Whole("Mud", moss) + kEnd, "Mud"},
  };
  for (const bool windows : {false, true})
    for (const auto& c : cases)
    {
      SCOPED_TRACE(std::string(c.what) + (windows ? ", CR LF" : ", LF"));
      const std::string file = windows ? WithCrLf(kMossTwice) : kMossTwice;
      RandomWindow window;
      Load(window, &file);
      ASSERT_TRUE(window.IsReadWhole());
      c.change(window);
      ASSERT_TRUE(window.SavePresets());
      EXPECT_EQ(TestSupport::ReadFile(path), windows ? WithCrLf(c.expected) : c.expected);

      // Read again: the preset as edited, and nothing more to write.
      RandomWindow again;
      again.LoadPresets(path);
      ASSERT_TRUE(again.IsReadWhole());
      if (!c.name.empty())
      {
        EXPECT_EQ(Whole(c.name, again.GetPresets().at(c.name)),
                  Whole(c.name, window.GetPresets().at(c.name)));
      }
      EXPECT_EQ(again.GetListedNames(), window.GetListedNames());
      EXPECT_EQ(again.GetPresetsText(), TestSupport::ReadFile(path));
    }

  const std::string rotationTwice =
    Replaced(kMossAgain, "  Rotation", "  Rotation { 0 { 0 0 0 } { } }\n  Rotation");
  const std::string file = kHead + kMoss + kStones + rotationTwice + kEnd;
  RandomWindow window;
  Load(window, &file);
  ASSERT_TRUE(window.IsReadWhole());
  EXPECT_EQ(window.GetPresetsText(), file);
  window.GetCurrentPreset().m_LightDiffuse.mode = kRandomRange;
  ASSERT_TRUE(window.SavePresets());
  std::string whole = Whole("Moss", window.GetPresets().at("Moss"));
  whole.pop_back();
  EXPECT_EQ(TestSupport::ReadFile(path),
            kHead + "\n// Moss again: its colour\n" + whole + " // red\n" + kStones + kEnd);
}

// The lines above a file's first preset are the file's own: a preset made
// in the window goes below them, in a file of comments only too (which
// may end without a line end), and they stay when that preset is deleted.
TEST_F(RandomWindowTest, TheFilesLeadingCommentStaysAtTheTop)
{
  RandomWindow fresh;
  fresh.LoadPresets(PathOf("None.txt"));
  fresh.NewPreset("Ash");
  const std::string newAsh = fresh.GetPresetsText();
  const struct
  {
    const char* what;
    std::string file;
    std::function<void(RandomWindow&)> change;
    std::string expected;
  } cases[] = {
    {"a new Ash in a file of comments", "// none yet\n\n",
     [](RandomWindow& w) { w.NewPreset("Ash"); }, "// none yet\n\n" + newAsh},
    {"a new Ash in a file of a comment without a line end", "// none yet",
     [](RandomWindow& w) { w.NewPreset("Ash"); }, "// none yet\n" + newAsh},
    {"the first preset deleted", "// caves\nb \n{\n}\n\na \n{\n}\n",
     [](RandomWindow& w) { w.DeletePreset("b", 0); }, "// caves\n\na \n{\n}\n"},
  };
  const std::string path = PathOf("RandomPresets.txt");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    RandomWindow window;
    Load(window, &c.file);
    ASSERT_TRUE(window.IsReadWhole());
    c.change(window);
    ASSERT_TRUE(window.SavePresets());
    EXPECT_EQ(TestSupport::ReadFile(path), c.expected);
    RandomWindow again;
    again.LoadPresets(path);
    EXPECT_EQ(again.GetPresetsText(), c.expected);
  }
}

// A comment line (which read as a preset named "//" holding the first
// preset's block, so that the first name was gone after a save) stays above
// the preset that followed it, as it was written; the one after the last
// preset stays last.  Each save that writes backs the file up first.
TEST_F(RandomWindowTest, CommentLinesStayAboveTheirPresetsAndEachWriteIsBackedUp)
{
  const std::size_t second = kTwoPresets.find("}\na \n") + 2;
  const std::string text = "// Presets for the caves\n" + kTwoPresets.substr(0, second) +
                           "  // about a, indented\n" + kTwoPresets.substr(second) +
                           "// the end  \n";
  RandomWindow window;
  Load(window, &text);
  ASSERT_TRUE(window.IsReadWhole());
  EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(window.GetPresets().at("b").m_Scale.mode, kRandomRange);

  const std::string path = PathOf("RandomPresets.txt");
  window.GetCurrentPreset().m_Rotation.mode = kRandomBoth;
  ASSERT_TRUE(window.SavePresets());
  const std::string saved = TestSupport::ReadFile(path);
  EXPECT_EQ(saved.rfind("// Presets for the caves\nb \n{\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("}\n  // about a, indented\na \n{\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.substr(saved.size() - 15), "}\n// the end  \n");
  std::vector<std::string> backups = TestSupport::BackupsOf(path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(TestSupport::ReadFile(backups.front()), text);

  // What was saved reads back to the same text: saved again, it needs no
  // write and so no backup.
  RandomWindow again;
  again.LoadPresets(path);
  EXPECT_EQ(again.GetListedNames(), (std::vector<std::string>{"b", "a"}));
  ASSERT_TRUE(again.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(path), saved);
  EXPECT_EQ(TestSupport::BackupsOf(path).size(), 1u);

  // A renamed preset takes its comment along; a deleted one drops it.
  again.RenamePreset("b", 1, "c");
  again.DeletePreset("a", 0);
  ASSERT_TRUE(again.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(path).rfind("// Presets for the caves\nc \n{\n", 0), 0u);
  EXPECT_EQ(TestSupport::ReadFile(path).find("about a"), std::string::npos);
  backups = TestSupport::BackupsOf(path);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(std::count_if(backups.begin(), backups.end(),
                          [&](const std::string& b) { return TestSupport::ReadFile(b) == saved; }),
            1);
}

// "Save" without a change leaves the file alone: it is not written (its
// time stays) and not backed up.  After a change it is written once, after
// a backup of the file as it was.
TEST_F(RandomWindowTest, SaveWithoutAChangeWritesNothingAndMakesNoBackup)
{
  const std::string path = PathOf("RandomPresets.txt");
  std::string text;
  {
    RandomWindow first;
    Load(first, &kTwoPresets);
    text = first.GetPresetsText();
  }
  TestSupport::WriteFile(path, text);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(path, old);
  RandomWindow window;
  window.LoadPresets(path);
  ASSERT_TRUE(window.IsReadWhole());

  for (int save = 0; save < 2; ++save)
  {
    ASSERT_TRUE(window.SavePresets());
    EXPECT_EQ(TestSupport::ReadFile(path), text);
    EXPECT_EQ(std::filesystem::last_write_time(path), old);
    EXPECT_TRUE(TestSupport::BackupsOf(path).empty());
  }

  window.GetCurrentPreset().m_Rotation.mode = kRandomBoth;
  ASSERT_TRUE(window.SavePresets());
  const std::string changed = TestSupport::ReadFile(path);
  EXPECT_NE(changed, text);
  EXPECT_NE(std::filesystem::last_write_time(path), old);
  std::vector<std::string> backups = TestSupport::BackupsOf(path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(TestSupport::ReadFile(backups.front()), text);

  // Saved again without a further change: nothing more.
  std::filesystem::last_write_time(path, old);
  ASSERT_TRUE(window.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(path), changed);
  EXPECT_EQ(std::filesystem::last_write_time(path), old);
  EXPECT_EQ(TestSupport::BackupsOf(path), backups);
}

// A file cut short or holding what the reader cannot take is reported with
// its file and line (the line of the preset whose block failed), loads what
// it could, and is never rewritten: "Save" refuses before it takes a backup.
TEST_F(RandomWindowTest, AFileThatDoesNotReadWholeIsReportedAndNeverRewritten)
{
  const struct
  {
    const char* what;
    std::string text;
    std::size_t line;
    std::string preset;
  } cases[] = {
    {"cut within a value", "a \n{\n  Scale\n  {\n    1\n    { 0.5", 1, "a"},
    {"cut after a member's name", "a \n{\n  Scale", 1, "a"},
    {"cut after the block's brace", "// note\na \n{\n", 2, "a"},
    {"a last name without a block", "a \n{\n}\nb \n", 4, "b"},
    {"an unknown member", "a \n{\n}\nb \n{\n  Colour\n  {\n  }\n}\n", 4, "b"},
  };
  const std::string path = PathOf("RandomPresets.txt");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    RandomWindow window;
    const std::string log = TestSupport::CaptureLog([&] { Load(window, &c.text); });
    EXPECT_FALSE(window.IsReadWhole());
    EXPECT_NE(log.find("[ERROR] The random presets file was not read whole: the block of the "
                       "preset " +
                       c.preset),
              std::string::npos)
      << log;
    EXPECT_NE(log.find("File: " + path + "\nLine: " + std::to_string(c.line) + "\n"),
              std::string::npos)
      << log;
    EXPECT_EQ(window.GetPresets().count(c.preset), 1u);

    const std::string saveLog =
      TestSupport::CaptureLog([&] { EXPECT_FALSE(window.SavePresets()); });
    EXPECT_NE(saveLog.find("[ERROR] The random presets are not saved: their file was not read "
                           "whole"),
              std::string::npos)
      << saveLog;
    EXPECT_EQ(TestSupport::ReadFile(path), c.text);
    EXPECT_TRUE(TestSupport::BackupsOf(path).empty());
  }
}

// A name holding a NUL byte is one preset under its whole name: the text
// of what was read reads back as the same presets, and gives the same text
// again (it used to add a preset cut at the NUL byte).  No data file holds
// a zero byte, though: "Save" says which name holds one and leaves the file
// as it was, until the preset is renamed.
TEST_F(RandomWindowTest, ANameHoldingANulByteRoundTripsWithoutGrowingAndIsNeverSaved)
{
  const std::string odd("x\0y", 3);
  const std::string text = odd + " \n{\n}\nz \n{\n}\n";
  RandomWindow window;
  Load(window, &text);
  EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{odd, "z"}));
  EXPECT_EQ(window.GetPresetName(), odd);
  EXPECT_EQ(window.GetPresets().size(), 2u);
  window.SelectPreset(1);
  window.SelectPreset(0);
  window.DeletePreset("z", 1);
  window.NewPreset("z");
  EXPECT_EQ(window.GetPresets().size(), 2u);

  const std::string path = PathOf("RandomPresets.txt");
  const std::string written = window.GetPresetsText();
  EXPECT_EQ(written.find(odd + " \n{\n"), 0u);
  for (int round = 0; round < 3; ++round)
  {
    TestSupport::WriteFile(path, written);
    RandomWindow again;
    again.LoadPresets(path);
    EXPECT_EQ(again.GetPresets().size(), 2u) << round;
    EXPECT_EQ(again.GetPresetsText(), written) << round;
  }

  TestSupport::WriteFile(path, text);
  bool saved = true;
  const std::string log = TestSupport::CaptureLog([&] { saved = window.SavePresets(); });
  EXPECT_FALSE(saved);
  EXPECT_NE(log.find("[ERROR] The random presets are not saved: the preset name \"x\\x00y\" "
                     "holds a zero byte, which the file cannot hold. Rename the preset and save "
                     "again."),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_EQ(TestSupport::ReadFile(path), text);
  EXPECT_TRUE(TestSupport::BackupsOf(path).empty());
  window.RenamePreset(odd, 0, "xy");
  ASSERT_TRUE(window.SavePresets());
  EXPECT_EQ(TestSupport::ReadFile(path).find("xy \n{\n"), 0u);
}

// A file with Windows line ends, one of them after a stray carriage return:
// the block kept as read gave a line end of two bytes to the saved file,
// whose next read took it as one, so each save wrote another text.  What a
// save writes now reads back whole and saves again byte for byte, every
// line ending as the file's lines do.
TEST_F(RandomWindowTest, ACarriageReturnBeforeALineEndIsSavedOnceAndForAll)
{
  const std::string text = "Stones \r\r\n{\r\n  Scale { 1 { 0.5 0.5 0.5 } { } }\r\r\r\n}\r\n";
  RandomWindow window;
  Load(window, &text);
  ASSERT_TRUE(window.IsReadWhole());
  window.GetCurrentPreset().m_Rotation.mode = kRandomRange;
  const std::string path = PathOf("RandomPresets.txt");
  ASSERT_TRUE(window.SavePresets());
  const std::string saved = TestSupport::ReadFile(path);
  EXPECT_EQ(saved.find("\r\r"), std::string::npos) << saved;
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\r'),
            std::count(saved.begin(), saved.end(), '\n'))
    << saved;
  RandomWindow again;
  again.LoadPresets(path);
  ASSERT_TRUE(again.IsReadWhole());
  EXPECT_EQ(again.GetPresets().at("Stones").m_Scale.mode, kRandomRange);
  EXPECT_EQ(again.GetPresets().at("Stones").m_Rotation.mode, kRandomRange);
  EXPECT_EQ(again.GetPresetsText(), saved);
}

// Reproducer: a presets file with Windows line ends lost every carriage
// return and the blank lines between its presets at the first save after
// a change.  A changed save now writes the file as it was, line ends,
// blank lines and comments included, but for the entry that changed.
TEST_F(RandomWindowTest, AChangedSaveKeepsTheFilesLineEndsAndLayout)
{
  const std::string layout = "// Presets of the caves\n"
                             "\n"
                             "Moss \n"
                             "{\n"
                             "  Scale { 1 { 0.5 0.5 0.5 } { } }\n"
                             "} // green\n"
                             "\n"
                             "\n"
                             "   // stones, indented  \n"
                             "Stones \n"
                             "{\n"
                             "  Rotation\n"
                             "  {\n"
                             "    0\n"
                             "    { 0 0 0 }    \n"
                             "    {\n"
                             "    }\n"
                             "  }\n"
                             "}\n"
                             "\n"
                             "// the end\n";
  const auto crLf = [](const std::string& text) {
    std::string withReturns;
    for (const char c : text)
      withReturns += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return withReturns;
  };
  const std::string path = PathOf("RandomPresets.txt");
  for (const bool windows : {true, false})
  {
    SCOPED_TRACE(windows ? "CR LF" : "LF");
    const std::string text = windows ? crLf(layout) : layout;
    RandomWindow window;
    Load(window, &text);
    ASSERT_TRUE(window.IsReadWhole());
    window.SetCurrentPreset("Stones");
    window.GetCurrentPreset().m_Rotation.mode = kRandomGroup;
    ASSERT_TRUE(window.SavePresets());
    std::string expected = layout;
    expected.replace(expected.find("    0\n    { 0 0 0 }"), 5, "    2");
    EXPECT_EQ(TestSupport::ReadFile(path), windows ? crLf(expected) : expected);

    // Read again: the same presets, and nothing more to write.
    RandomWindow again;
    again.LoadPresets(path);
    ASSERT_TRUE(again.IsReadWhole());
    EXPECT_EQ(again.GetPresets().at("Stones").m_Rotation.mode, kRandomGroup);
    EXPECT_EQ(again.GetPresets().at("Moss").m_Scale.mode, kRandomRange);
    EXPECT_EQ(again.GetPresetsText(), TestSupport::ReadFile(path));

    // A renamed preset takes its lines along, a deleted one drops them, a
    // new one stands on lines of its own, below the file's leading comment.
    again.RenamePreset("Moss", 0, "Lichen");
    again.DeletePreset("Stones", 1);
    again.NewPreset("Ash");
    ASSERT_TRUE(again.SavePresets());
    const std::string renamed = "}\n"
                                "Lichen \n"
                                "{\n"
                                "  Scale { 1 { 0.5 0.5 0.5 } { } }\n"
                                "} // green\n"
                                "\n"
                                "// the end\n";
    const std::string saved = TestSupport::ReadFile(path);
    const std::string head = "// Presets of the caves\n\nAsh \n{\n";
    EXPECT_EQ(saved.rfind(windows ? crLf(head) : head, 0), 0u) << saved;
    const std::string tail = windows ? crLf(renamed) : renamed;
    ASSERT_GT(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
    EXPECT_EQ(saved.find("Stones"), std::string::npos);
  }
}

// A typed name that would not read back as its own preset (a first word
// that is a comment or missing, a "{" after it) stops the save, which says
// which name; a name with a blank is saved and reads back as its first word.
TEST_F(RandomWindowTest, ATypedNameThatWouldNotReadBackStopsTheSave)
{
  const std::string path = PathOf("RandomPresets.txt");
  for (const std::string name : {"a//b", "   ", "two {words", "\t// x"})
  {
    SCOPED_TRACE(name);
    TestSupport::WriteFile(path, kTwoPresets);
    RandomWindow window;
    window.LoadPresets(path);
    window.NewPreset(name);
    const std::string log = TestSupport::CaptureLog([&] { EXPECT_FALSE(window.SavePresets()); });
    EXPECT_NE(log.find("[ERROR] The random presets are not saved: the preset name \"" +
                       Util::ShownText(name) + "\" would not read back"),
              std::string::npos)
      << log;
    EXPECT_EQ(TestSupport::ReadFile(path), kTwoPresets);
  }

  std::filesystem::remove(path);
  RandomWindow window;
  Load(window, nullptr);
  window.NewPreset("two words // and a note {");
  ASSERT_TRUE(window.SavePresets());
  RandomWindow again;
  again.LoadPresets(path);
  EXPECT_TRUE(again.IsReadWhole());
  EXPECT_EQ(again.GetListedNames(), std::vector<std::string>{"two"});
}

TEST_F(RandomWindowTest, DeletingKeepsTheSelectionWithinTheList)
{
  struct Case
  {
    int deleted;
    int selectedAfter;
    std::string nameAfter;
  };
  const Case cases[] = {{2, 1, "two"}, {0, 0, "two"}};
  for (const Case& c : cases)
  {
    RandomWindow window;
    Load(window, nullptr);
    for (const char* name : {"one", "two", "three"})
      window.NewPreset(name);
    // The empty-named default preset goes: three entries stay.
    window.DeletePreset("", 0);
    ASSERT_EQ(window.GetListedNames().size(), 3u);
    window.SelectPreset(c.deleted);
    window.DeletePreset(window.GetListedNames()[std::size_t(c.deleted)], c.deleted);
    EXPECT_EQ(window.GetSelectedPreset(), c.selectedAfter) << c.deleted;
    EXPECT_EQ(window.GetPresetName(), c.nameAfter) << c.deleted;
    EXPECT_EQ(window.GetListedNames().size(), 2u);
  }

  RandomWindow only;
  Load(only, nullptr);
  only.NewPreset("solo");
  only.DeletePreset("", 0);
  only.DeletePreset("solo", 0);
  EXPECT_EQ(only.GetListedNames(), std::vector<std::string>{""});
  EXPECT_EQ(only.GetPresets().size(), 1u);
}

TEST_F(RandomWindowTest, TakenNamesAndStaleIndicesChangeNothing)
{
  RandomWindow window;
  Load(window, &kTwoPresets);
  window.NewPreset("a");
  window.CopyPreset("b", "a");
  window.RenamePreset("b", 0, "a");
  EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"b", "a"}));

  // A rename whose remembered index moved finds its entry by name and keeps
  // its place; one whose preset went does nothing.
  window.RenamePreset("a", 0, "c");
  EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(window.GetPresetName(), "c");
  window.DeletePreset("gone", 1);
  window.RenamePreset("gone", 1, "d");
  EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"b", "c"}));

  // Choosing a preset leaves the typed name alone.
  window.SetPresetName("typed");
  window.SelectPreset(0);
  EXPECT_EQ(window.GetPresetName(), "typed");
}

// Reproducer: a preset name was refused only when taken, and then without a
// word; a blank, a brace or a quote in it was written into the presets
// file.  New, Copy and Rename now say in the window why a name is refused,
// without a question; a name of any script is made, saved,
// read back and renamed back.
TEST_F(RandomWindowTest, EveryRefusedPresetNameIsSaidInTheWindowWithoutAQuestion)
{
  TestSupport::GuiContext gui;
  RandomWindow window;
  Load(window, &kTwoPresets);
  ConfirmationDialog& dialog = ConfirmationDialog::Get();
  const auto frame = [&window] {
    TestSupport::GuiContext::WindowFrame("Random", 0, [&window] {
      window.Draw();
      ConfirmationDialog::Get().Draw();
      return false;
    });
  };
  const auto type = [&frame](const std::string& name) {
    return TestSupport::GuiItem("Random", {"Preset Name"}).Type(name, frame);
  };
  const auto press = [&frame](const char* button) {
    return TestSupport::GuiItem("Random", {button}).Click(frame);
  };
  // Where the field and the controls under it stand (the top of each).
  const auto rows = [&frame] {
    std::vector<float> tops;
    for (const char* control : {"Preset Name", "New", "Delete", "Active", "Rotation", "Scale"})
    {
      ImRect rect;
      EXPECT_TRUE(TestSupport::GuiItem("Random", {control}).Find(frame, rect)) << control;
      tops.push_back(rect.Min.y);
    }
    return tops;
  };
  frame();
  const std::vector<float> placed = rows();
  std::vector<std::string> names = {
    "",         " p",  "p ",   "two words", "Tab\there",           "Pre}set", "{",
    "Pre\"set", "a/b", "a\\b", "x.y",       std::string(260, 'p'), "a"};
  for (const std::string& unshaped : TestSupport::UnshapedJoinersAndSelectors())
    names.push_back(unshaped);
  const std::vector<std::string> listed = window.GetListedNames();
  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    const std::string reason =
      name == "a" ? "A preset of the name a already exists." : Util::NameRefusal(name);
    for (const char* button : {"New", "Copy", "Rename"})
    {
      SCOPED_TRACE(button);
      if (name.empty() || name.find('\t') != std::string::npos)
        window.SetPresetName(name);
      else
        ASSERT_TRUE(type(name));
      ASSERT_EQ(window.GetPresetName(), name);
      ASSERT_TRUE(press(button));
      EXPECT_FALSE(dialog.IsRequested());
      EXPECT_EQ(window.GetNameFault(), reason);
      EXPECT_EQ(window.NameRefusal(name), reason);
      // The reason moves no control ("Active" and the sections under it
      // moved down for it).
      EXPECT_EQ(rows(), placed);
    }
  }
  EXPECT_EQ(window.GetListedNames(), listed);
  EXPECT_EQ(TestSupport::ReadFile(PathOf("RandomPresets.txt")), kTwoPresets);

  // Allowed names: made, saved, read back and renamed back; among them words
  // a joiner or a variation selector shapes (reproducer: refused as holding
  // an invisible character), pasted as a person gives a name the field does
  // not take typed.
  std::vector<std::string> allowed = {"\xD0\xAF\xD1\x89\xD0\xB8\xD0\xBA", "\xE7\xAE\xB1",
                                      "Transform"};
  const std::size_t typed = allowed.size();
  for (const std::string& word : TestSupport::ShapedWords())
    allowed.push_back(word);
  for (std::size_t index = 0; index < allowed.size(); ++index)
  {
    const std::string& name = allowed[index];
    SCOPED_TRACE(Util::ShownText(name));
    const auto give = [&](const std::string& text) {
      return index < typed || text == "Spare"
               ? type(text)
               : TestSupport::GuiItem("Random", {"Preset Name"}).PasteText(text, frame);
    };
    ASSERT_TRUE(give(name));
    ASSERT_EQ(window.GetPresetName(), name);
    ASSERT_TRUE(press("New"));
    ASSERT_TRUE(dialog.IsRequested());
    EXPECT_EQ(window.GetNameFault(), "");
    dialog.AnswerYes();
    frame();
    ASSERT_TRUE(window.SavePresets());
    RandomWindow again;
    again.LoadPresets(PathOf("RandomPresets.txt"));
    EXPECT_EQ(again.GetPresets().count(name), 1u);
    for (const std::string& to : {std::string("Spare"), name})
    {
      ASSERT_TRUE(give(to));
      ASSERT_EQ(window.GetPresetName(), to);
      ASSERT_TRUE(press("Rename"));
      ASSERT_TRUE(dialog.IsRequested());
      dialog.AnswerYes();
      frame();
      EXPECT_EQ(window.GetPresets().count(to), 1u);
    }
    EXPECT_EQ(window.GetListedNames().back(), name);
  }
}

// Reproducer: a megabyte pasted into "Preset Name" brought nothing and
// said nothing.  A paste longer than a name may be leaves the field as it
// was and is said where a refused name is, with its size, moving no
// control; a paste a name may hold is taken.
TEST_F(RandomWindowTest, APasteLongerThanANameIsSaidUnderTheButtons)
{
  TestSupport::GuiContext gui;
  RandomWindow window;
  Load(window, &kTwoPresets);
  const auto frame = [&window] {
    TestSupport::GuiContext::WindowFrame("Random", 0, [&window] {
      window.Draw();
      return false;
    });
  };
  const TestSupport::GuiItem field("Random", {"Preset Name"});
  const auto activeTop = [&frame] {
    ImRect rect;
    EXPECT_TRUE(TestSupport::GuiItem("Random", {"Active"}).Find(frame, rect));
    return rect.Min.y;
  };
  window.SetPresetName("Crate");
  frame();
  const float placed = activeTop();
  for (const std::size_t size : {std::size_t(1) << 20, Util::kLongestName + 1})
  {
    SCOPED_TRACE(size);
    ImGui::SetClipboardText(std::string(size, 'p').c_str());
    ASSERT_TRUE(field.Paste(frame));
    EXPECT_EQ(window.GetPresetName(), "Crate");
    EXPECT_EQ(window.GetNameFault(), "Nothing was pasted: the clipboard's text is " +
                                       std::to_string(size) +
                                       " bytes long, and this field takes at most 251.");
    EXPECT_EQ(activeTop(), placed);
  }
  const std::string name = "Ember\xF0\x9F\x94\xA5";
  ImGui::SetClipboardText(name.c_str());
  ASSERT_TRUE(field.Paste(frame));
  EXPECT_EQ(window.GetPresetName(), name);
  EXPECT_EQ(window.GetNameFault(), "");
}

TEST(RandomDraws, ModeNoneOnlyNormalisesAndClamps)
{
  RandomPreset preset;
  const Math::Quaternion rotation =
    RandomWindow::RandomizeRotation(preset.m_Rotation, Math::Quaternion(0, 0, 0, 2));
  EXPECT_FLOAT_EQ(rotation.w, 1.0f);
  const Math::Color colour =
    RandomWindow::RandomizeColor(preset.m_MeshDiffuse, Math::Color(1.5f, -0.5f, 0.5f, 2.0f));
  EXPECT_FLOAT_EQ(colour.r, 1.0f);
  EXPECT_FLOAT_EQ(colour.g, 0.0f);
  EXPECT_FLOAT_EQ(colour.b, 0.5f);
  EXPECT_FLOAT_EQ(colour.a, 1.0f);
  const Math::Vector3D scale =
    RandomWindow::RandomizeScale(preset.m_Scale, Math::Vector3D(2, 3, 4));
  EXPECT_EQ(scale.x, 2.0f);
}

TEST(RandomDraws, RangeAndGroupResults)
{
  RandomPreset preset;
  preset.m_MeshDiffuse.mode = kRandomRange;
  preset.m_MeshDiffuse.range = Math::Color(0.1f, 0.1f, 0.1f, 0.0f);
  for (int i = 0; i < 20; ++i)
    EXPECT_FLOAT_EQ(
      RandomWindow::RandomizeColor(preset.m_MeshDiffuse, Math::Color(0.5f, 0.5f, 0.5f, 0.2f)).a,
      0.2f);

  // A setting whose group is empty keeps the object's current value, in
  // Group and in Both mode alike.
  for (const int mode : {kRandomGroup, kRandomBoth})
  {
    SCOPED_TRACE(mode);
    preset.m_Scale.mode = mode;
    preset.m_Scale.range = Math::Vector3D(0.0f, 0.0f, 0.0f);
    const Math::Vector3D scale =
      RandomWindow::RandomizeScale(preset.m_Scale, Math::Vector3D(2, 3, 4));
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.y, 3.0f);
    EXPECT_EQ(scale.z, 4.0f);
  }
  preset.m_Rotation.mode = kRandomGroup;
  const Math::Quaternion turn(Math::Vector3D(0, 1, 0), 90.0f);
  const Math::Quaternion rotation = RandomWindow::RandomizeRotation(preset.m_Rotation, turn);
  EXPECT_NEAR(rotation.y, turn.y, 1e-6f);
  EXPECT_NEAR(rotation.w, turn.w, 1e-6f);
  preset.m_LightDiffuse.mode = kRandomGroup;
  const Math::Color colour =
    RandomWindow::RandomizeColor(preset.m_LightDiffuse, Math::Color(0.25f, 0.5f, 0.75f, 0.5f));
  EXPECT_TRUE(colour == Math::Color(0.25f, 0.5f, 0.75f, 0.5f));
  // A group with entries is still picked from.
  preset.m_Scale.mode = kRandomGroup;
  preset.m_Scale.group = {Math::Vector3D(7, 7, 7)};
  EXPECT_EQ(RandomWindow::RandomizeScale(preset.m_Scale, Math::Vector3D(2, 3, 4)).y, 7.0f);
  preset.m_Scale.group.clear();

  // A range that can never lift a negative base ends and keeps the base.
  preset.m_Scale.mode = kRandomRange;
  preset.m_Scale.range = Math::Vector3D(0.1f, 0.1f, 0.1f);
  const Math::Vector3D kept =
    RandomWindow::RandomizeScale(preset.m_Scale, Math::Vector3D(-5, 1, 1));
  EXPECT_EQ(kept.x, -5.0f);

  // Range scales stay within the spread and never go below 0.
  for (int i = 0; i < 50; ++i)
  {
    const Math::Vector3D drawn =
      RandomWindow::RandomizeScale(preset.m_Scale, Math::Vector3D(0.05f, 1.0f, 1.0f));
    EXPECT_GE(drawn.x, 0.0f);
    EXPECT_LE(std::fabs(drawn.y - 1.0f), 0.1f);
  }
}

// The angle in degrees between two unit rotations.
float DegreesBetween(const Math::Quaternion& a, const Math::Quaternion& b)
{
  const float dot = std::min(1.0f, std::fabs(a.DotProduct(b)));
  return 2.0f * std::acos(dot) / 0.017453292f;
}

TEST(RandomDraws, ARangeRotationTurnsByAnglesWithinMinusAndPlusTheRange)
{
  RandomPreset preset;
  preset.m_Rotation.mode = kRandomRange;
  const Math::Quaternion turned(Math::Vector3D(0, 1, 0), 90.0f);

  // Range angles (0, 0, 0): the rotation stays as it was.
  const Math::Quaternion kept = RandomWindow::RandomizeRotation(preset.m_Rotation, turned);
  EXPECT_NEAR(DegreesBetween(kept, turned), 0.0f, 0.05f);

  // A yaw range of 30 degrees: every draw turns the rotation about y by at
  // most 30 degrees either way, and both ways occur.
  preset.m_Rotation.range = Math::Quaternion::CreateFromEuler(0.0f, 30.0f, 0.0f);
  bool less = false;
  bool more = false;
  for (int i = 0; i < 200; ++i)
  {
    Math::Quaternion drawn = RandomWindow::RandomizeRotation(preset.m_Rotation, turned);
    EXPECT_LE(DegreesBetween(drawn, turned), 30.05f);
    const float yaw = drawn.GetEulerAngles().y;
    EXPECT_GE(yaw, 60.0f - 0.05f);
    EXPECT_LE(yaw, 120.0f + 0.05f);
    less = less || yaw < 89.0f;
    more = more || yaw > 91.0f;
  }
  EXPECT_TRUE(less && more);
}

TEST(RandomDraws, AnActiveWindowLeavesWhatItsPresetDoesNotVary)
{
  RandomWindow window;
  window.CreateDefaultPreset();
  window.SetActive(true);
  RandomPreset& preset = window.GetCurrentPreset();
  preset.m_Rotation.mode = kRandomRange; // range angles (0, 0, 0)
  preset.m_Scale.mode = kRandomGroup;    // empty group

  GameObject object;
  auto owned = std::make_unique<Transform>();
  Transform* transform = owned.get();
  object.AddComponentUninitialized(std::move(owned));
  const Math::Quaternion rotation(Math::Vector3D(1, 0, 0), 90.0f);
  transform->m_Rotation = rotation;
  transform->m_Scale = Math::Vector3D(2, 3, 4);
  window.RandomizeObject(&object);
  EXPECT_NEAR(DegreesBetween(transform->m_Rotation, rotation), 0.0f, 0.05f);
  EXPECT_EQ(transform->m_Scale.x, 2.0f);
  EXPECT_EQ(transform->m_Scale.y, 3.0f);
  EXPECT_EQ(transform->m_Scale.z, 4.0f);
}

TEST(RandomDraws, AColourRangeVariesRedGreenAndBlueAndKeepsTheAlphaOfAPlacedMeshAndLight)
{
  RandomWindow window;
  window.CreateDefaultPreset();
  window.SetActive(true);
  RandomPreset& preset = window.GetCurrentPreset();
  // The range's own alpha (1 as a new setting has it) varies nothing.
  const Math::Color spread(0.2f, 0.2f, 0.2f, 1.0f);
  for (RandomSetting<Math::Color>* setting : {&preset.m_MeshDiffuse, &preset.m_MeshSpecular,
                                              &preset.m_LightDiffuse, &preset.m_LightSpecular})
  {
    setting->mode = kRandomRange;
    setting->range = spread;
  }

  GameObject object;
  auto ownedMesh = std::make_unique<Mesh>();
  auto ownedLight = std::make_unique<Light>();
  Mesh* mesh = ownedMesh.get();
  Light* light = ownedLight.get();
  object.AddComponentUninitialized(std::move(ownedMesh));
  object.AddComponentUninitialized(std::move(ownedLight));
  const Math::Color translucent(0.5f, 0.5f, 0.5f, 0.5f);
  bool varied = false;
  for (int i = 0; i < 20; ++i)
  {
    mesh->GetMaterial().Diffuse = translucent;
    mesh->GetMaterial().Specular = translucent;
    light->SetDiffuse(translucent);
    light->SetSpecular(translucent);
    window.RandomizeObject(&object);
    const Math::Color placed[] = {mesh->GetMaterial().Diffuse, mesh->GetMaterial().Specular,
                                  light->GetDiffuse(), light->GetSpecular()};
    for (const Math::Color& colour : placed)
    {
      EXPECT_EQ(colour.a, 0.5f);
      for (const float component : {colour.r, colour.g, colour.b})
      {
        EXPECT_LE(std::fabs(component - 0.5f), 0.2f + 1e-6f);
        varied = varied || component != 0.5f;
      }
    }
  }
  EXPECT_TRUE(varied);

  // In Both mode the group's entry keeps its own alpha as well.
  preset.m_LightDiffuse.mode = kRandomBoth;
  preset.m_LightDiffuse.group = {Math::Color(0.5f, 0.5f, 0.5f, 0.25f)};
  EXPECT_EQ(RandomWindow::RandomizeColor(preset.m_LightDiffuse, translucent).a, 0.25f);
}
}
