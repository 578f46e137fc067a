#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace CrashTests
{
// A fresh temporary folder that becomes the user data folder ($XDG_DATA_HOME)
// while the object lives; removed with everything in it afterwards.
class TempDataHome
{
public:
  TempDataHome();
  ~TempDataHome();
  TempDataHome(const TempDataHome&) = delete;
  TempDataHome& operator=(const TempDataHome&) = delete;

  const std::filesystem::path& Path() const { return m_Path; }

private:
  std::filesystem::path m_Path;
  std::string m_PreviousValue;
  bool m_HadPrevious = false;
};

// How a child process ended.
struct ChildEnd
{
  bool signalled = false;
  int signal = 0;
  bool exited = false;
  int status = 0;
  bool timedOut = false;
};

// Runs `body` in a forked child without core files and waits (at most 30 s)
// for it to end.  `whileRunning`, when given, runs in the parent with the
// child's id once the child has called the ready function it is handed.
ChildEnd RunChild(const std::function<void(const std::function<void()>& ready)>& body,
                  const std::function<void(int childId)>& whileRunning = {});

// The files in a folder (names only); empty when the folder is missing.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

std::string ReadFile(const std::filesystem::path& path);

// The file-name time stamp of a local time, made with the C library.
std::string ReferenceTimestamp(std::time_t when);
}
