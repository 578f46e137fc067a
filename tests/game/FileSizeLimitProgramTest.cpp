// A write past the file-size limit ("ulimit -f") fails as a write to a full
// disk does, and the game goes on: each writer reports it once and keeps
// what it had whole; nothing ends the game (the limit's signal used to end
// it with status 153, without a report or a dump).  Under 16 KB the replay
// (37,501 bytes a block) and the first start's larger compiled shaders do
// not fit; under 64 bytes neither do the log, the settings and the
// play-test statistics.  An append that the limit cuts short (the play-test
// statistics' block, a log entry) used to leave the part that fitted: the
// file holds its old bytes exactly, and the log only whole entries.
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
}

TEST(FileSizeLimit, AWritePastTheLimitIsOneReportAndTheGameGoesOn)
{
  const struct
  {
    std::uintmax_t limit;
    bool logAndSettingsFit;
  } cases[] = {{16384, true}, {64, false}};
  // The statistics of earlier sessions: a line short of the limit, so that
  // this session's block does not fit.
  const auto earlierStatistics = [](std::uintmax_t limit) {
    return std::string(static_cast<std::size_t>(limit) - 24, ',') + "\n";
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.limit);
    TestSupport::ProgramFolder folder("file-size-limit-" + std::to_string(c.limit));
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
    folder.WriteWindowedSettings();
    const std::string statistics = (folder.AppData() / "Playtest.csv").string();
    TestSupport::WriteFile(statistics, earlierStatistics(c.limit));
    TestSupport::ProgramOptions options;
    // The guard ends the game if it does not end.
    options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand() +
                          " prlimit --fsize=" + std::to_string(c.limit);
    options.arguments = "--record=run.replay";
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_EQ(run.status, 0) << run.output;
    const std::string replay = (folder.Work() / "run.replay").string();
    const std::string log = (folder.AppData() / "GameLog.log").string();
    const std::string settings = (folder.AppData() / "Settings.txt").string();
    std::vector<std::string> reports = {
      "[ERROR] The replay " + replay +
      " could not be written (File too large); it keeps its first 0 frames and the recording "
      "stops."};
    reports.push_back("[ERROR] The play-test statistics could not be written to \"" + statistics +
                      "\": File too large");
    if (!c.logAndSettingsFit)
    {
      reports.push_back("The log file " + log +
                        " cannot be written (File too large); its entries still go to standard "
                        "output.");
      reports.push_back("[ERROR] Could not write the file " + settings +
                        ": File too large; it was left as it was before.");
    }
    for (const std::string& report : reports)
      EXPECT_EQ(TestSupport::Occurrences(run.output, report), 1u) << report << "\n" << run.output;
    // The shader cache's entries that do not fit (all of them under 64
    // bytes, the larger ones under 16 KB) were left out without a word: the
    // first is named, once.
    EXPECT_EQ(TestSupport::Occurrences(
                run.output, "[WARNING] A compiled shader stage could not be stored in the shader "
                            "cache as " +
                              (folder.AppData() / "ShaderCache").string()),
              1u)
      << run.output;
    EXPECT_EQ(TestSupport::Occurrences(run.output, "(File too large); it is compiled again at the "
                                                   "next start, and later failures of the cache "
                                                   "are not reported."),
              1u)
      << run.output;
    if (c.logAndSettingsFit)
    {
      EXPECT_TRUE(TestSupport::EndedWithoutReports(run, {"[FATAL]", "cannot be written"}));
    }

    // The statistics as they were, byte for byte; the log of whole entries.
    EXPECT_TRUE(TestSupport::ReadFile(statistics) == earlierStatistics(c.limit))
      << TestSupport::ReadFile(statistics).size() << " bytes";
    const std::string logText = TestSupport::ReadFile(log);
    EXPECT_TRUE(logText.empty() || logText.back() == '\n') << logText;
    EXPECT_EQ(logText.empty(), !c.logAndSettingsFit) << logText;
    // Only whole blocks of the replay are kept: none fits.
    std::error_code error;
    EXPECT_EQ(fs::file_size(replay, error), 0u);
    EXPECT_NE(TestSupport::ReadFile(settings).find("Fullscreen false"), std::string::npos);
    std::size_t cached = 0;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.AppData() / "ShaderCache", error))
    {
      EXPECT_LE(entry.file_size(), c.limit) << entry.path();
      ++cached;
    }
    EXPECT_EQ(cached > 0, c.logAndSettingsFit);
    EXPECT_TRUE(fs::is_empty(folder.AppData() / "MiniDumps", error));
  }
}
