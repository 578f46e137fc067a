// A file of two names is rewritten through itself; a process killed part
// of the way left it part new, part old (no reader took it whole), and
// nothing named the backup that held its old text.  Now a note names that
// backup until the file is whole, and the next start puts the file back
// from it with one WARNING, keeping aside what the file held.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/RewriteNote.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/KilledRewrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::RewriteKill;
using TestSupport::StatusOf;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

// The notes of rewrites that stand in the player's folder.
std::vector<std::string> Notes()
{
  std::vector<std::string> notes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Util::GetAppDataDirectory() + "Rewrites", error))
  {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Rewrite-", 0) == 0 && entry.path().extension() == ".txt")
      notes.push_back(entry.path().string());
  }
  return notes;
}

// A room's text of about `bytes` bytes: a block and a comment that fills it
// up, each line marked with `mark`.
std::string RoomText(const std::string& mark, std::size_t bytes)
{
  std::string text = "{\n  Difficulty " + mark + "\n}\n";
  const std::string line = "// " + std::string(60, mark[0]) + "\n";
  while (text.size() < bytes)
    text += line;
  return text;
}

// What the WARNING says after "is kept in ": the file that holds what the
// cut-short file held.
std::string KeptIn(const std::string& log)
{
  const std::string mark = "is kept in ";
  const std::size_t at = log.find(mark);
  if (at == std::string::npos)
    return std::string();
  const std::size_t end = log.find(".\n", at);
  return log.substr(at + mark.size(), end - at - mark.size());
}
}

TEST(UnfinishedRewrite, TheNextStartPutsACutShortFileBackFromItsBackupWithOneWarning)
{
  const TestSupport::CutShortRewrite cases[] = {
    {"between the write and the cut", RewriteKill::AtTheCut, 4096, 1024, 0},
    {"mid-write in a large file", RewriteKill::MidWrite, 6 << 20, 8 << 20, 3 << 20},
    {"with the file whole, before its note goes", RewriteKill::BeforeTheNoteGoes, 4096, 1024, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TemporaryFolder root{"eh-core-rewrite"};
    const std::string file = root / "Rooms/Cave.txt";
    const std::string other = root / "Shared/Cave of another name.txt";
    const std::string old = RoomText("1", c.oldBytes);
    const std::string text = RoomText("2", c.newBytes);
    WriteFile(file, old);
    fs::create_directories(root / "Shared");
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const ino_t inode = StatusOf(file).st_ino;

    ASSERT_EQ(TestSupport::RewriteKilled(file, text, c.kill, c.limit),
              TestSupport::EndedBy(c.kill));
    const std::string left = ReadFile(file);
    ASSERT_EQ(Notes().size(), 1u);
    // Ended before the file held the new text whole, it is cut short.
    const bool cutShort = c.kill != RewriteKill::BeforeTheNoteGoes;
    const std::string backup = Util::NewestBackup(file);
    ASSERT_EQ(ReadFile(backup), old);
    if (cutShort)
    {
      EXPECT_NE(left, old);
      EXPECT_NE(left, text);
    }
    else
      EXPECT_EQ(left, text);

    const std::string log = TestSupport::CaptureLog([] { Util::PutBackUnfinishedRewrites(); });
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(StatusOf(file).st_ino, inode);
    EXPECT_EQ(StatusOf(file).st_nlink, 2u);
    if (!cutShort)
    {
      EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
      EXPECT_EQ(ReadFile(file), text);
      EXPECT_EQ(ReadFile(other), text);
      continue;
    }
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(ReadFile(other), old);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] A rewrite of the file " + file +
                                              " did not finish (its process ended part of the "
                                              "way); the file is put back from its backup " +
                                              backup + "."),
              1u)
      << log;
    EXPECT_EQ(ReadFile(KeptIn(log)), left) << log;

    // Put back once: the next start finds nothing to do.
    EXPECT_EQ(TestSupport::CaptureLog([] { Util::PutBackUnfinishedRewrites(); }), "");
  }
}
