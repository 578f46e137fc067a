#pragma once
// Shared by the archetype tests: a copy of the fixture data folder in a
// temporary folder for each test, the application-data folder in a temporary
// folder of the process, and the log's output captured for report checks.
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace ArchetypeTest
{
// The process's application-data home (set before anything asks for it).
const std::string& DataHome();

inline std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Calls the watcher's update (as the frame does) until `done` holds or the
// time is up; true when it held.
inline bool UpdateWatcherUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end)
  {
    FileWatcher::Get().Update(0.0f);
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FileWatcher::Get().Update(0.0f);
  return done();
}

// A fresh copy of the fixture data folder as the data folder, a fresh
// archetype manager, and reports that stay on (answer Retry) so that every
// test sees its own.
class DataFolderTest : public ::testing::Test
{
public:
  // Runs the action and returns what the log printed meanwhile.
  static std::string CaptureLog(const std::function<void()>& action);

protected:
  void SetUp() override;
  void TearDown() override;

  // The data folder (ending in "/").
  const std::string& Data() const { return m_Data; }
  std::string ArchetypePath(const std::string& relative) const
  {
    return m_Data + "Archetypes/" + relative;
  }
  Engine::ArchetypeManager& Manager() { return Engine::ArchetypeManager::Get(); }

private:
  std::string m_Folder;
  std::string m_Data;
  std::string m_OldDataDirectory;
};
}
