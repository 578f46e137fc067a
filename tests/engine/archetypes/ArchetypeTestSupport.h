#pragma once
// Shared by the archetype tests: a copy of the fixture data folder in a
// temporary folder for each test, the application-data folder in a temporary
// folder of the process, and the log's output captured for report checks.
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "support/EngineHelpers.h"
#include "support/FixtureFolderTest.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace ArchetypeTest
{
// The process's application-data home (set before anything asks for it).
const std::string& DataHome();

using TestSupport::ReadFile;
using TestSupport::UpdateWatcherUntil;
using TestSupport::UpdateWatcherUntilCaughtUp;
using TestSupport::WriteFile;

// A fresh copy of the fixture data folder as the data folder, a fresh
// archetype manager, and reports that stay on (answer Retry) so that every
// test sees its own.
class DataFolderTest : public TestSupport::FixtureFolderTest
{
public:
  // Runs the action and returns what the log printed meanwhile.
  static std::string CaptureLog(const std::function<void()>& action)
  {
    return TestSupport::CaptureLog(action);
  }

protected:
  DataFolderTest();
  void SetUp() override;
  void TearDown() override;

  std::string ArchetypePath(const std::string& relative) const
  {
    return Data() + "Archetypes/" + relative;
  }
  Engine::ArchetypeManager& Manager() { return Engine::ArchetypeManager::Get(); }
};
}
