#include "RoomsTestSupport.h"

#include "reflection/Serializer.h"

#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace RoomsTest
{
namespace
{
std::string MakeTemporaryFolder(const char* prefix)
{
  std::string pattern =
    (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Before main: every report answered Retry (the site stays on) and the
// application-data folder in a folder of this process.
const bool g_Environment = [] {
  setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
  DataHome();
  return true;
}();
}

const std::string& DataHome()
{
  static const std::string home = [] {
    const std::string folder = MakeTemporaryFolder("emberhollow-rooms-home");
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder + "/";
  }();
  return home;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string FilePath(const std::string& name)
{
  return std::string(EMBERHOLLOW_TEST_DIR) + "/Files/" + name;
}

std::string CaptureLog(const std::function<void()>& action)
{
  GameLog::Get().Open("");
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

bool UpdateWatcherUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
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

std::vector<std::string> BackupsOf(const std::string& path)
{
  const std::string pattern = Util::BackupFileName(path, "");
  const std::filesystem::path folder = std::filesystem::path(pattern).parent_path();
  const std::string stem = Util::GetFileName(path);
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, stem.size() + 2, stem + "--") == 0)
      found.push_back(entry.path().string());
  }
  return found;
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

void RoomFolderTest::SetUp()
{
  m_OldDataDirectory = Util::File::GetDataDirectory();
  m_Folder = MakeTemporaryFolder("emberhollow-rooms");
  ASSERT_FALSE(m_Folder.empty());
  m_Data = m_Folder + "/Data/";
  std::filesystem::copy(std::string(EMBERHOLLOW_TEST_DIR) + "/Fixture", m_Data,
                        std::filesystem::copy_options::recursive);
  Util::File::SetDataDirectory(m_Data);
  Util::SetRemoveFileErrors(false);
  RoomManager::Destroy();
  RoomManager::SetEditorHooks(RoomEditorHooks());
  Engine::ArchetypeManager::Destroy();
  Engine::ArchetypeManager::Get().LoadArchetypes();
}

void RoomFolderTest::TearDown()
{
  RoomManager::Destroy();
  RoomManager::SetEditorHooks(RoomEditorHooks());
  Engine::ArchetypeManager::Destroy();
  Util::SetRemoveFileErrors(false);
  Util::File::SetDataDirectory(m_OldDataDirectory);
  std::error_code ignored;
  std::filesystem::remove_all(m_Folder, ignored);
}
}
