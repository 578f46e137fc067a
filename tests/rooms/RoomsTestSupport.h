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

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace RoomsTest
{
// The process's application-data home (set before anything asks for it).
const std::string& DataHome();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// A file of tests/rooms/Files.
std::string FilePath(const std::string& name);

// Runs the action and returns what the log printed meanwhile.
std::string CaptureLog(const std::function<void()>& action);

// Calls the watcher's update (as the frame does) for the given time, or
// until `done` holds; true when it held.
bool UpdateWatcherUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The backups made of a file so far.
std::vector<std::string> BackupsOf(const std::string& path);

// A room's text as the room writer gives it.
std::string WriteToText(const Room& room);
// A room read from a text as a file of that name would be.
std::unique_ptr<Room> ReadFromText(const std::string& text, const std::string& name = "test");

// A fresh copy of the fixture data folder as the data folder with its
// archetypes loaded, a fresh room manager (not initialised), no editor
// hooks, and reports that stay on (answer Retry).
class RoomFolderTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& Data() const { return m_Data; }
  std::string RoomPath(const std::string& name) const { return m_Data + "Rooms/" + name + ".txt"; }
  RoomManager& Rooms() { return RoomManager::Get(); }

private:
  std::string m_Folder;
  std::string m_Data;
  std::string m_OldDataDirectory;
};
}
