// Text files saved with a UTF-8 byte-order mark, as several editors write
// them: the sample with a mark on every data file (archetypes, rooms,
// biomes, particle systems, presets, sound banks, Lua scripts, shader stages
// and their include files and templates) and on the settings and the
// editor's layout plays as it does without, and the files the game writes
// carry no mark.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kMark = "\xEF\xBB\xBF";

// The editor's layout: one window pinned where it does not open by itself.
constexpr char kLayout[] = "[Window][Room Editor]\nPos=20,6\nSize=300,564\nCollapsed=0\n";

// The reports of a run: its errors, warnings and script errors.
std::size_t Reports(const std::string& output)
{
  std::size_t count = 0;
  for (const char* tag : {"[ERROR]", "[WARNING]", "[FATAL]", "Lua Error"})
    for (std::size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1))
      ++count;
  return count;
}

// The "check " lines of a run in sorted order (the rooms come in the order
// of their folder's listing).
std::vector<std::string> SortedChecks(const std::string& output)
{
  std::vector<std::string> lines;
  std::istringstream in(TestSupport::CheckLines(output));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Runs the sample with the drive script, its settings and layout; with
// `marked`, every text file the game reads starts with a byte-order mark.
TestSupport::ProgramRun RunSample(TestSupport::ProgramFolder& folder, bool marked)
{
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "ByteOrderMarkDrive.lua");
  folder.WriteWindowedSettings();
  TestSupport::WriteFile((folder.AppData() / "imgui.ini").string(), kLayout);
  if (marked)
  {
    std::vector<fs::path> files = {folder.AppData() / "Settings.txt",
                                   folder.AppData() / "imgui.ini"};
    for (const auto& entry : fs::recursive_directory_iterator(folder.Data()))
    {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".txt" || extension == ".lua" ||
                                      extension == ".bank" || extension == ".hlsl"))
        files.push_back(entry.path());
    }
    for (const fs::path& file : files)
      TestSupport::WriteFile(file.string(), kMark + TestSupport::ReadFile(file.string()));
  }
  TestSupport::ProgramOptions options;
  // The guard ends the game if it does not end.
  options.environment = TestSupport::GuardCommand();
  return folder.Run(options);
}
}

// Reproducer: with a mark on every archetype, room and biome file the sample
// gave 114 errors ("This component does not exist: \ufeffTransform") and
// ran without rooms; with a mark on the shader files every stage that
// includes a marked file failed with an empty compiler message.
TEST(ByteOrderMark, TheSampleWithAMarkOnEveryTextFilePlaysAsWithout)
{
  TestSupport::ProgramFolder plainFolder("bom-plain");
  const TestSupport::ProgramRun plain = RunSample(plainFolder, false);
  TestSupport::ProgramFolder markedFolder("bom-marked");
  const TestSupport::ProgramRun marked = RunSample(markedFolder, true);

  EXPECT_EQ(plain.status, 0) << plain.output;
  EXPECT_EQ(marked.status, 0) << marked.output;
  EXPECT_LE(Reports(marked.output), Reports(plain.output)) << marked.output;
  const std::vector<std::string> checks = SortedChecks(plain.output);
  EXPECT_GE(checks.size(), 7u) << plain.output;
  EXPECT_EQ(SortedChecks(marked.output), checks) << marked.output;

  // What the game wrote carries no mark, and the layout read from the marked
  // file kept its window.
  for (const char* written : {"Settings.txt", "imgui.ini", "Playtest.csv", "GameLog.log"})
  {
    const fs::path path = markedFolder.AppData() / written;
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_NE(TestSupport::ReadFile(path.string()).rfind(kMark, 0), 0u) << path;
  }
  EXPECT_NE(TestSupport::ReadFile((markedFolder.AppData() / "imgui.ini").string()).find(kLayout),
            std::string::npos);
}
