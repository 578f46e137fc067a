#pragma once
// Shared by the room tests: a copy of the fixture data folder (archetypes,
// rooms, biomes) in a temporary folder for each test, the application-data
// folder in a temporary folder of the process, fresh archetype and room
// managers, and the log's output captured for report checks.
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "support/EngineHelpers.h"
#include "support/FixtureFolderTest.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RoomsTest
{
// The process's application-data home (set before anything asks for it).
const std::string& DataHome();

using TestSupport::BackupsOf;
using TestSupport::CaptureLog;
using TestSupport::ReadFile;
using TestSupport::UpdateWatcherUntil;
using TestSupport::UpdateWatcherUntilCaughtUp;
using TestSupport::WriteFile;

// A file of tests/rooms/Files.
std::string FilePath(const std::string& name);

// A room's text as the room writer gives it.
std::string WriteToText(const Room& room);
// A room read from a text as a file of that name would be.
std::unique_ptr<Room> ReadFromText(const std::string& text, const std::string& name = "test");

// A fresh copy of the fixture data folder as the data folder with its
// archetypes loaded, a fresh room manager (not initialised), and reports
// that stay on (answer Retry).
class RoomFolderTest : public TestSupport::FixtureFolderTest
{
protected:
  RoomFolderTest();
  void SetUp() override;
  void TearDown() override;

  std::string RoomPath(const std::string& name) const { return Data() + "Rooms/" + name + ".txt"; }
  RoomManager& Rooms() { return RoomManager::Get(); }
};
}
