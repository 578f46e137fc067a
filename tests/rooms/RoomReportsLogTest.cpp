// Reports of room files that cannot be read, with the answer a headless run
// gives (Ignore): the report site asks once, but the log names every file.
#include "RoomsTestSupport.h"

#include <cstdlib>

namespace RoomsTest
{
namespace
{
// Answers every report with Ignore while it lives, then restores the answer
// the tests run with.
class IgnoringReports
{
public:
  IgnoringReports()
  {
    if (const char* old = std::getenv("EMBERHOLLOW_REPORT_ANSWER"))
      m_Old = old;
    setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 1);
  }
  ~IgnoringReports() { setenv("EMBERHOLLOW_REPORT_ANSWER", m_Old.c_str(), 1); }
  IgnoringReports(const IgnoringReports&) = delete;
  IgnoringReports& operator=(const IgnoringReports&) = delete;

private:
  std::string m_Old = "retry";
};

using RoomReportsLog = RoomFolderTest;

TEST_F(RoomReportsLog, AnEmptyAndABinaryRoomFileAreBothNamedInTheLogWhenReportsAreIgnored)
{
  const std::string empty = Data() + "Rooms/Empty.txt";
  const std::string binary = Data() + "Rooms/Binary.txt";
  WriteFile(empty, "");
  WriteFile(binary, std::string("\x7F"
                                "ELF\x02\x01\0\0{\x9C}\x01\xFF\0",
                                15));
  const std::string logPath = Data() + "GameLog.log";
  {
    IgnoringReports ignoring;
    GameLog::Get().Open(logPath);
    Rooms().Initialize();
    GameLog::Get().Open("");
  }
  const std::string log = ReadFile(logPath);
  for (const std::string& path : {empty, binary})
  {
    const std::string entry = "[ERROR] The room file could not be read whole; it is left out of "
                              "the rooms and not rewritten.\nFile: " +
                              path + "\nLine: ";
    const std::size_t first = log.find(entry);
    ASSERT_NE(first, std::string::npos) << path << "\n" << log;
    // With the site that reported it.
    EXPECT_NE(log.find("\nFunction: RoomManager::LoadRoomFile\nRoomManager\nLine: ", first),
              std::string::npos)
      << log;
  }
}
}
}
