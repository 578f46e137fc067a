/*
 * Checks text reading and atomic replacement of files against real files in temporary folders. The
 * reading tests write raw bytes and compare what comes back, once as a whole text and once line by
 * line from a stream. The writer tests look at the target before and after a commit, and also when
 * no commit happens or the folder is absent.
 */
#include "FoundationTestSupport.h"

#include "core/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using FoundationTest::ReadWholeFile;
using FoundationTest::TempFolder;
using FoundationTest::WriteWholeFile;

namespace
{
// Counts direct entries only, subfolders included, so a leftover temporary file beside the target
// shows as 2 instead of 1.
std::size_t FileCount(const std::string& folder)
{
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
  {
    (void)entry;
    ++count;
  }
  return count;
}
}

TEST(TextFile, CrLfFilesReadLikeLfFiles)
{
  TempFolder root;
  WriteWholeFile(root / "unix.txt", "{\n  Name \"Cave\"\n}\n");
  WriteWholeFile(root / "dos.txt", "{\r\n  Name \"Cave\"\r\n}\r\n");
  std::string lf, crlf;
  ASSERT_TRUE(Util::ReadTextFile(root / "unix.txt", lf));
  // On this platform a backslash is an ordinary character in a file name, so this read succeeds
  // only if the reader turns it into a separator.
  ASSERT_TRUE(Util::ReadTextFile(root.Path() + "\\dos.txt", crlf));
  EXPECT_EQ(crlf, lf);

  std::string text;
  EXPECT_FALSE(Util::ReadTextFile(root / "missing.txt", text));
  EXPECT_TRUE(text.empty());
  // A folder in the file's place is a file that cannot be read, not an exception.
  std::filesystem::create_directories(root / "folder.txt");
  EXPECT_FALSE(Util::ReadTextFile(root / "folder.txt", text));
}

TEST(TextFile, LineEndsAreNormalizedOnlyWhereTheyEndALine)
{
  EXPECT_EQ(Util::NormalizeLineEnds("a\r\nb\r\n"), "a\nb\n");
  // A carriage return inside a line is content and stays; one that closes the text counts as a
  // line end even without a line feed.
  EXPECT_EQ(Util::NormalizeLineEnds("a\rb"), "a\rb");
  EXPECT_EQ(Util::NormalizeLineEnds("last\r"), "last");

  std::istringstream in("first\r\nsecond\nthird\r\n");
  std::string line;
  std::vector<std::string> lines;
  while (Util::ReadLine(in, line))
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyOnCommit)
{
  TempFolder root;
  WriteWholeFile(root / "Settings.txt", "old\n");
  {
    // The scope ends the writer without a commit, which must discard "partial" and leave the old
    // text.
    Util::AtomicFileWriter writer(root / "Settings.txt");
    ASSERT_TRUE(writer.IsOpen());
    writer.Stream() << "partial";
    EXPECT_EQ(ReadWholeFile(root / "Settings.txt"), "old\n");
  }
  EXPECT_EQ(ReadWholeFile(root / "Settings.txt"), "old\n");
  EXPECT_EQ(FileCount(root.Path()), 1u) << "the temporary file is removed";

  Util::AtomicFileWriter writer(root.Path() + "\\Settings.txt");
  writer.Stream() << "new\n";
  EXPECT_TRUE(writer.Commit());
  EXPECT_EQ(ReadWholeFile(root / "Settings.txt"), "new\n");
  EXPECT_EQ(FileCount(root.Path()), 1u);
  // A commit can succeed once; the second has nothing left to put in place.
  EXPECT_FALSE(writer.Commit());
}

TEST(AtomicFileWriter, KeepsPermissionsAndWritesThroughLinks)
{
  TempFolder root;
  WriteWholeFile(root / "real/Player.txt", "old");
  ::chmod((root / "real/Player.txt").c_str(), 0600);
  fs::create_symlink(root / "real/Player.txt", root / "Player.txt");
  // Renaming a new file over the link would turn it into a regular file and leave "old" in the
  // real one.
  EXPECT_TRUE(Util::WriteFileAtomically(root / "Player.txt", "new"));
  EXPECT_TRUE(fs::is_symlink(root / "Player.txt"));
  EXPECT_EQ(ReadWholeFile(root / "real/Player.txt"), "new");
  struct stat info
  {
  };
  ASSERT_EQ(::stat((root / "real/Player.txt").c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFileWriter, AMissingFolderFailsWithoutCreatingAnything)
{
  TempFolder root;
  Util::AtomicFileWriter writer(root / "missing/Settings.txt");
  EXPECT_FALSE(writer.IsOpen());
  // Writing to a writer that never opened must be harmless, with the loss reported by Commit.
  writer.Stream() << "lost";
  EXPECT_FALSE(writer.Commit());
  EXPECT_FALSE(fs::exists(root / "missing"));
  EXPECT_FALSE(Util::WriteFileAtomically(root / "missing/Settings.txt", "x"));
}
