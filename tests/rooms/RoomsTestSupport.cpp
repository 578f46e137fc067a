/*
 * Gives the room tests a clean start and turns a room into text and back in memory. The data home
 * is set during static initialisation, before a test can run. Each test then gets new managers,
 * with the rooms left uninitialised so that it can write its own room files first.
 */
#include "RoomsTestSupport.h"

#include "reflection/Serializer.h"

#include <cstdlib>
#include <filesystem>

namespace RoomsTest
{
const std::string& DataHome()
{
  return TestSupport::RetryingDataHome("emberhollow-rooms-home");
}

namespace
{
// Before main: reports that stay on and the application-data folder in a
// folder of this process.
const bool g_Environment = (DataHome(), true);
}

std::string FilePath(const std::string& name)
{
  return std::string(EMBERHOLLOW_TEST_DIR) + "/Files/" + name;
}

std::string WriteToText(const Room& room)
{
  Util::Serializer writer;
  writer.OpenWriteText("test");
  room.WriteStream(writer);
  return writer.GetText();
}

std::unique_ptr<Room> ReadFromText(const std::string& text, const std::string& name)
{
  auto room = std::make_unique<Room>();
  Util::Serializer reader;
  reader.OpenReadText(text, name);
  reader.ReadObject(static_cast<void*>(room.get()), *room->GetType());
  return room;
}

RoomFolderTest::RoomFolderTest()
  : FixtureFolderTest("emberhollow-rooms", std::string(EMBERHOLLOW_TEST_DIR) + "/Fixture")
{
}

void RoomFolderTest::SetUp()
{
  // A fatal failure here returns at once, so no archetypes are loaded without the fixture's
  // folder.
  ASSERT_NO_FATAL_FAILURE(FixtureFolderTest::SetUp());
  RoomManager::Destroy();
  Engine::ArchetypeManager::Destroy();
  Engine::ArchetypeManager::Get().LoadArchetypes();
}

void RoomFolderTest::TearDown()
{
  RoomManager::Destroy();
  Engine::ArchetypeManager::Destroy();
  FixtureFolderTest::TearDown();
}
}
