// A note of an unfinished rewrite lies in the player's folder, where
// another program or a copied profile can put one: the start wrote the
// note's backup over whatever file it named.  Now only the game's own files
// (in the data folder or the player's folder) are trusted, with their kept
// texts in the player's Backup/ or Rewrites/, as the paths resolve.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/NoteTrust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using TestSupport::TemporaryFolder;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);
}

TEST(NoteTrust, OnlyPathsThatResolveIntoTheGamesFoldersAreTrusted)
{
  TemporaryFolder root{"eh-core-trust"};
  const std::string data = root / "Data/";
  const std::string outside = root / "Outside/";
  const std::string& appData = Util::GetAppDataDirectory();
  fs::create_directories(data + "Rooms");
  fs::create_directories(outside);
  fs::create_directories(appData + "Backup/Rooms");
  fs::create_directories(appData + "Rewrites");
  fs::create_directory_symlink(outside, data + "Linked out");
  fs::create_directory_symlink(data + "Rooms", data + "Linked in");
  fs::create_directory_symlink(outside, appData + "Backup/Linked out");
  fs::create_symlink(outside + "Target.txt", data + "Rooms/Link to outside.txt");
  fs::create_symlink(outside + "Gone.txt", data + "Rooms/Link to nowhere outside.txt");
  std::ofstream(outside + "Target.txt") << "Not the game's\n";
  fs::create_symlink(outside + "Target.txt", appData + "Backup/Rooms/Link to outside.txt");
  fs::create_directory_symlink(outside + "Gone", data + "Link to nowhere");
  const std::string formerData = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(data);

  const struct
  {
    const char* what;
    std::string path;
    bool gameFile;
    bool keptText;
  } cases[] = {
    {"a room in the data folder", data + "Rooms/Cave.txt", true, false},
    {"a room not there yet", data + "Rooms/New/Cave.txt", true, false},
    {"a room through a folder link within the data folder", data + "Linked in/Cave.txt", true,
     false},
    {"the player's settings", appData + "Settings.txt", true, false},
    {"a backup", appData + "Backup/Rooms/Cave--2026-01-01.txt", true, true},
    {"a text kept aside beside the notes", appData + "Rewrites/Rewrite-12-0.unfinished", true,
     true},
    {"a file outside", outside + "Cave.txt", false, false},
    {"a system file", "/etc/passwd", false, false},
    {"a \"..\" that climbs out of the data folder", data + "Rooms/../../Outside/Cave.txt", false,
     false},
    // The game names its files with normal paths: a ".." is none of its.
    {"a \"..\" that stays in the player's folder", appData + "Backup/../Settings.txt", false,
     false},
    {"a \"..\" over a folder that is not there, then a link that leads out",
     data + "nothere/../Linked out/Cave.txt", false, false},
    {"a \".\" in the path", data + "Rooms/./Cave.txt", false, false},
    {"a folder link of the data folder that leads out", data + "Linked out/Cave.txt", false, false},
    // The link is the game's file: what it leads to is never written
    // through it, nor read as a kept text.
    {"a file link that leads out", data + "Rooms/Link to outside.txt", true, false},
    {"a file link that leads nowhere", data + "Rooms/Link to nowhere outside.txt", true, false},
    {"a backup that is a link leading out", appData + "Backup/Rooms/Link to outside.txt", true,
     false},
    {"a file in a folder reached through a link that leads nowhere",
     data + "Link to nowhere/Cave.txt", false, false},
    {"a folder link of the backups that leads out", appData + "Backup/Linked out/Cave.txt", false,
     false},
    {"the data folder itself", data, false, false},
    {"a relative path", "Rooms/Cave.txt", false, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.what) + ": " + c.path);
    EXPECT_EQ(Util::IsGameFile(c.path), c.gameFile);
    EXPECT_EQ(Util::IsNoteKeptText(c.path), c.keptText);
  }
  Util::File::SetDataDirectory(formerData);
  fs::remove(appData + "Backup/Linked out");
  fs::remove(appData + "Backup/Rooms/Link to outside.txt");
}
