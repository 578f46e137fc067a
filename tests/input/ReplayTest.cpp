// Input recording and playback: the replay file's layout, replayed events,
// the last frames of a recording, the end of a replay, failed writes and the
// replay options' errors.
#include "InputTestSupport.h"

#include "core/CommandLineOptions.h"
#include "engine/GameStateManager.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/WindowMessages.h"
#include "support/EngineHelpers.h"
#include "support/NamedPipe.h"
#include "support/TestFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Platform;
using InputTest::InputFixture;
using InputTest::TempPath;

namespace
{
// A replay of one block written byte by byte, independently of the recorder:
// `edit` fills the 124-byte record of each frame.
template <class Edit>
std::string WriteHandMadeReplay(const std::string& name, Edit edit)
{
  std::string block;
  for (int frame = 0; frame < 300; ++frame)
  {
    std::string record(124, '\0');
    edit(frame, record);
    block += '\n';
    block += record;
  }
  block += '\n';
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << block;
  return path;
}

std::string FrameSnapshot(const InputTest::EventLog& log, int frame)
{
  std::ostringstream text;
  for (const std::string& event : log.TextsAt(frame))
    text << event << "; ";
  const Math::Point2D mouse = InputManager::GetRawMousePosition();
  text << "wheel " << InputManager::MouseScroll() << " mouse " << mouse.x << "," << mouse.y;
  return text.str();
}

// The lock that a game recording into the file holds on it, taken as
// another process would (a lock of its own open file), while the object
// lives.
class HeldRecordLock
{
public:
  explicit HeldRecordLock(const std::string& path)
    : m_File(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
  {
    EXPECT_EQ(::flock(m_File, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~HeldRecordLock() { ::close(m_File); }
  HeldRecordLock(const HeldRecordLock&) = delete;
  HeldRecordLock& operator=(const HeldRecordLock&) = delete;

private:
  int m_File;
};

const std::vector<std::string> kEvents = {
  "InputRawKeyDown",
  "InputRawKeyUp",
  "InputMoveUpTriggered",
  "InputMoveUpPressed",
  "InputMoveUpReleased",
  "InputGamepadRightTriggerTriggered",
  "InputGamepadRightTriggerReleased",
  "InputEnterTriggered",
  "InputEnterReleased",
};
}

TEST(FrameRecordLayout, FieldsSitAtTheirOffsetsLittleEndian)
{
  FrameRecord record;
  record.mouseFlags = FrameRecord::kLeftDown | FrameRecord::kWheelDown;
  record.characters[0] = 0x00E9;
  record.characters[1] = 0xD83D;
  record.keyDowns[0] = 87;
  record.keyDowns[7] = 13;
  record.keyUps[2] = 65;
  record.mousePosition = 0x00200140; // x 320, y 32
  std::uint8_t bytes[FrameRecord::kSize];
  record.Write(bytes);
  EXPECT_EQ(bytes[0], 0x81);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0xE9);
  EXPECT_EQ(bytes[3], 0x00);
  EXPECT_EQ(bytes[4], 0x3D);
  EXPECT_EQ(bytes[5], 0xD8);
  EXPECT_EQ(bytes[36], 87);
  EXPECT_EQ(bytes[43], 13);
  EXPECT_EQ(bytes[46], 65);
  EXPECT_EQ(bytes[56], 0x40);
  EXPECT_EQ(bytes[57], 0x01);
  EXPECT_EQ(bytes[58], 0x20);
  EXPECT_EQ(bytes[59], 0x00);
  for (int i = 60; i < 124; ++i)
    EXPECT_EQ(bytes[i], 0) << i;
  FrameRecord back;
  back.Read(bytes);
  EXPECT_EQ(back, record);
  EXPECT_EQ(InputRecorder::kBlockSize, 37501u);
}

TEST_F(InputFixture, HandMadeReplayGivesTheEventsInOrder)
{
  const std::string path =
    WriteHandMadeReplay("handmade.replay", [](int frame, std::string& record) {
      if (frame == 0)
        record[36] = 'W'; // key down
      if (frame == 5)
        record[44] = 'W'; // key up
      if (frame == 7)
        record[0] = static_cast<char>(0x40); // wheel up
      if (frame == 8)
        record[0] = static_cast<char>(0x80); // wheel down
      if (frame == 10)
      {
        // A tap within one frame, as a recording may hold it.
        record[36] = static_cast<char>(VK_RETURN);
        record[44] = static_cast<char>(VK_RETURN);
      }
    });
  ::Window::Get().MessageHandler(WM_MOUSEMOVE, 0, MakePointParam(7, 9));
  log.ListenAll(kEvents);
  InputRecorder::Get().StartPlayback(path);

  Frame();
  EXPECT_TRUE(InputManager::KeyTriggered('W')); // as for a live key
  Frames(8);
  EXPECT_EQ(log.TextsAt(0),
            (std::vector<std::string>{"InputRawKeyDown 87", "InputMoveUpTriggered"}));
  for (int f = 1; f <= 4; ++f)
    EXPECT_EQ(log.TextsAt(f), (std::vector<std::string>{"InputMoveUpPressed"})) << "frame " << f;
  // The frame of the key up starts with the input step, as with live input.
  EXPECT_EQ(log.TextsAt(5), (std::vector<std::string>{"InputMoveUpPressed", "InputRawKeyUp 87",
                                                      "InputMoveUpReleased"}));
  EXPECT_TRUE(log.TextsAt(6).empty());
  EXPECT_EQ(InputManager::MouseScroll(), -WHEEL_DELTA); // frame 8
  // Frames without a mouse move leave the mouse where it was.
  EXPECT_FLOAT_EQ(InputManager::GetRawMousePosition().x, 7.0f);
  EXPECT_FLOAT_EQ(InputManager::GetRawMousePosition().y, 9.0f);

  // The tap plays as a live one does: triggered, released in the next frame.
  Frame();
  EXPECT_EQ(log.TextsAt(9), std::vector<std::string>{});
  Frame();
  EXPECT_TRUE(InputManager::KeyTriggered(VK_RETURN));
  EXPECT_EQ(log.TextsAt(10),
            (std::vector<std::string>{"InputRawKeyDown 13", "InputEnterTriggered"}));
  Frame();
  EXPECT_TRUE(InputManager::KeyReleased(VK_RETURN));
  EXPECT_EQ(log.TextsAt(11), (std::vector<std::string>{"InputRawKeyUp 13", "InputEnterReleased"}));

  // The end of the file ends the playback: the block is not played again.
  Frames(300 - 12);
  EXPECT_TRUE(InputRecorder::Get().IsPlayback());
  Frame();
  EXPECT_EQ(InputRecorder::Get().GetMode(), InputRecorder::Off);
  Frames(320);
  EXPECT_EQ(log.Count("InputMoveUpTriggered"), 1);
  std::remove(path.c_str());
}

TEST_F(InputFixture, RecordingAndReplayingReproduceTheEvents)
{
  const std::string path = TempPath("record.replay");
  log.ListenAll(kEvents);
  ::Window::Get().MessageHandler(WM_MOUSEMOVE, 0, MakePointParam(0, 0));
  InputRecorder::Get().StartRecording(path);

  // 450 frames: one whole block and 150 frames of the next.
  std::vector<std::string> recorded;
  for (int f = 0; f < 450; ++f)
  {
    switch (f)
    {
    case 10: inject->KeyDown('W'); break;
    case 20: inject->KeyUp('W'); break;
    case 30: inject->Wheel(1.0f); break;
    case 40: inject->Wheel(-1.0f); break;
    case 50: inject->MouseMove(100, 50); break;
    case 60: inject->MouseButtonDown(InputInjector::MouseButton::Left); break;
    case 61: inject->MouseButtonUp(InputInjector::MouseButton::Left); break;
    case 70: inject->KeyPress(VK_RETURN); break;
    case 80: // a click within one frame
      inject->MouseMove(30, 40);
      inject->MouseButtonDown(InputInjector::MouseButton::Left);
      inject->MouseButtonUp(InputInjector::MouseButton::Left);
      break;
    case 85: // a double tap within one frame
      inject->KeyPress('W');
      inject->KeyPress('W');
      break;
    case 310:
      inject->KeyDown('W');
      inject->Text("w");
      break;
    case 320: inject->KeyUp('W'); break;
    case 330: inject->Wheel(1.0f); break;
    case 440: inject->KeyDown('W'); break; // in the unfinished last block
    default: break;
    }
    Frame();
    recorded.push_back(FrameSnapshot(log, f));
  }
  EXPECT_EQ(std::filesystem::file_size(path), 37501u);
  // Each press shows in its own frame, and the file keeps them so: the tap
  // of Enter goes down in frame 70 and up in frame 71.
  const auto has = [&](int f, const std::string& event) {
    return recorded[f].find(event) != std::string::npos;
  };
  EXPECT_TRUE(has(70, "InputEnterTriggered") && has(71, "InputEnterReleased"));
  EXPECT_TRUE(has(80, "InputGamepadRightTriggerTriggered") &&
              has(81, "InputGamepadRightTriggerReleased"));
  EXPECT_TRUE(has(85, "InputMoveUpTriggered") && has(86, "InputMoveUpReleased") &&
              has(87, "InputMoveUpTriggered") && has(88, "InputMoveUpReleased"));
  {
    std::ifstream file(path, std::ios::binary);
    std::string block(37501, '\0');
    file.read(&block[0], static_cast<std::streamsize>(block.size()));
    const auto record = [&](int f) { return block.data() + f * 125 + 1; };
    EXPECT_EQ(record(70)[36], VK_RETURN);
    EXPECT_EQ(record(70)[44], 0);
    EXPECT_EQ(record(71)[36], 0);
    EXPECT_EQ(record(71)[44], VK_RETURN);
    EXPECT_EQ(record(80)[0], FrameRecord::kLeftDown);
    EXPECT_EQ(record(81)[0], FrameRecord::kLeftUp);
  }
  // The end of the recording writes the last 150 frames as a second block,
  // padded with 150 empty frames.
  InputRecorder::Get().Stop();
  EXPECT_EQ(std::filesystem::file_size(path), 2u * 37501u);
  inject->KeyUp('W');
  Frame();

  ::Window::Get().MessageHandler(WM_MOUSEMOVE, 0, MakePointParam(0, 0));
  log.Clear();
  frame = 0;
  InputRecorder::Get().StartPlayback(path);
  std::vector<std::string> replayed;
  for (int f = 0; f < 600; ++f)
  {
    Frame();
    replayed.push_back(FrameSnapshot(log, f));
  }
  ASSERT_EQ(replayed.size(), 600u);
  for (int f = 0; f < 450; ++f)
    EXPECT_EQ(replayed[f], recorded[f]) << "frame " << f;
  // The last key pressed, in frame 440, is replayed; the padding after the
  // recorded frames holds no input.
  EXPECT_TRUE(replayed[440].find("InputRawKeyDown 87; InputMoveUpTriggered") != std::string::npos)
    << replayed[440];
  for (int f = 450; f < 600; ++f)
    EXPECT_EQ(replayed[f].find("InputRaw"), std::string::npos) << "frame " << f;
  EXPECT_EQ(recorded[30].find("wheel 120") != std::string::npos, true);
  EXPECT_EQ(recorded[40].find("wheel -120") != std::string::npos, true);
  Frame();
  EXPECT_EQ(InputRecorder::Get().GetMode(), InputRecorder::Off);
  std::remove(path.c_str());
}

TEST(ReplayEnd, AStoppedRecordingWritesItsLastFramesAsAPaddedBlock)
{
  const struct
  {
    unsigned frames;
    std::uintmax_t blocks;
  } cases[] = {{0, 0}, {1, 1}, {299, 1}, {300, 1}, {301, 2}, {600, 2}};
  const std::string path = TempPath("padded.replay");
  for (const auto& c : cases)
  {
    {
      InputRecorder recorder;
      recorder.StartRecording(path);
      for (unsigned f = 0; f < c.frames; ++f)
      {
        recorder.CurrentRecord().keyDowns[0] = static_cast<std::uint8_t>('A' + f % 26);
        recorder.Advance();
      }
      recorder.Stop();
    }
    EXPECT_EQ(std::filesystem::file_size(path), c.blocks * InputRecorder::kBlockSize)
      << c.frames << " frames";
    if (c.blocks == 0)
      continue;
    // The recorded frames play back in order, the padding as empty frames.
    InputRecorder player;
    player.StartPlayback(path);
    unsigned played = 0;
    while (player.IsPlayback())
    {
      if (player.GetFrameIndex() == 0 && !player.ReadBlock())
        break;
      const std::uint8_t key = player.CurrentRecord().keyDowns[0];
      EXPECT_EQ(key, played < c.frames ? 'A' + played % 26 : 0) << c.frames << " " << played;
      ++played;
      player.Advance();
    }
    EXPECT_EQ(played, c.blocks * InputRecorder::kFramesPerBlock) << c.frames << " frames";
  }
  std::remove(path.c_str());
}

TEST(ReplayEnd, ARecorderThatEndsKeepsItsFramesToo)
{
  const std::string path = TempPath("ended.replay");
  {
    InputRecorder recorder;
    recorder.StartRecording(path);
    recorder.CurrentRecord().keyDowns[0] = 'Q';
  }
  EXPECT_EQ(std::filesystem::file_size(path), InputRecorder::kBlockSize);
  std::remove(path.c_str());
}

// A replay that another game records into (it holds the file's lock) is
// left as it is: this recording goes into the first "<name>-<n><extension>"
// beside it that holds nothing, made anew, and a WARNING names both.  An
// earlier game's recording beside it is kept, and a link there is not
// followed.
TEST(ReplayRecordFile, AReplayAnotherGameRecordsIntoIsLeftAloneAndTheRecordingGoesBesideIt)
{
  const std::string path = TempPath("held.replay");
  const std::string older = TempPath("held-2.replay");
  const std::string link = TempPath("held-3.replay");
  const std::string linked = TempPath("held-linked.replay");
  const std::string beside = TempPath("held-4.replay");
  const std::string theirs = "frames of the other game\n";
  const std::string earlier = "an earlier run's recording\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << theirs;
  std::ofstream(older, std::ios::binary | std::ios::trunc) << earlier;
  std::ofstream(linked, std::ios::binary | std::ios::trunc) << earlier;
  std::filesystem::remove(link);
  std::filesystem::create_symlink(linked, link);
  std::filesystem::remove(beside);
  {
    const HeldRecordLock other(path);
    InputRecorder recorder;
    const std::string log = TestSupport::CaptureLog([&] { recorder.StartRecording(path); });
    EXPECT_NE(log.find("[WARNING] Another instance of the game is recording into the replay " +
                       path + "; this one records into " + beside + "."),
              std::string::npos)
      << log;
    EXPECT_TRUE(recorder.IsRecording());
    recorder.CurrentRecord().keyDowns[0] = 'Q';
    recorder.Stop();
  }
  EXPECT_EQ(TestSupport::ReadFile(path), theirs);
  EXPECT_EQ(TestSupport::ReadFile(older), earlier);
  EXPECT_EQ(TestSupport::ReadFile(linked), earlier);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::file_size(beside), InputRecorder::kBlockSize);
  // Given up, the file is the next game's own again.
  {
    InputRecorder recorder;
    const std::string log = TestSupport::CaptureLog([&] { recorder.StartRecording(path); });
    EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
    recorder.Stop();
  }
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  for (const std::string& file : {path, older, link, linked, beside})
    std::remove(file.c_str());
}

// A link given as the replay's name was recorded through: the file it led
// to was emptied and held the recording, or one was made where a link that
// led nowhere pointed.  A recording is never written through a link: it
// goes into the first name beside it that holds nothing, and a WARNING
// names the name given and the one recorded into.
TEST(ReplayRecordFile, ALinkGivenAsTheNameIsNotRecordedThroughAndTheRecordingGoesBesideIt)
{
  const std::string path = TempPath("linked.replay");
  const std::string beside = TempPath("linked-2.replay");
  const std::string target = TempPath("elsewhere.replay");
  const std::string theirs = "a person's own recording\n";
  const struct
  {
    const char* what;
    bool targetStands;
  } cases[] = {{"a link to a regular file", true}, {"a link that leads nowhere", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    for (const std::string& file : {path, beside, target})
      std::filesystem::remove(file);
    if (c.targetStands)
      std::ofstream(target, std::ios::binary | std::ios::trunc) << theirs;
    std::filesystem::create_symlink(target, path);
    {
      InputRecorder recorder;
      const std::string log = TestSupport::CaptureLog([&] { recorder.StartRecording(path); });
      EXPECT_EQ(TestSupport::Occurrences(
                  log, "[WARNING] The replay " + path +
                         " is a link, which the game never records through (the file it leads to "
                         "is left as it is); this game records into " +
                         beside + "."),
                1u)
        << log;
      EXPECT_TRUE(recorder.IsRecording());
      recorder.CurrentRecord().keyDowns[0] = 'Q';
      recorder.Stop();
    }
    EXPECT_EQ(std::filesystem::read_symlink(path), target);
    if (c.targetStands)
      EXPECT_EQ(TestSupport::ReadFile(target), theirs);
    else
      EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(beside), InputRecorder::kBlockSize);
  }
  for (const std::string& file : {path, beside, target})
    std::filesystem::remove(file);
}

TEST(ReplayWriteFailures, AFullDiskIsAnErrorNamingTheReplayAndEndsTheRecording)
{
  InputRecorder recorder;
  recorder.StartRecording("/dev/full");
  const std::string log = TestSupport::CaptureLog([&recorder] {
    for (int f = 0; f < 10; ++f)
      recorder.Advance();
    recorder.Stop();
  });
  EXPECT_NE(log.find("[ERROR] The replay /dev/full could not be written (No space left on "
                     "device); it keeps its first 0 frames and the recording stops."),
            std::string::npos)
    << log;
  EXPECT_EQ(recorder.GetMode(), InputRecorder::Off);
}

// A file that may grow to 50,000 bytes takes the first block (37,501 bytes)
// and fails inside the second, as a disk that fills up does.  The limit
// holds for the whole process, so the recording runs in a child of its own
// (which runs this test again: it finds the parent's file name in the
// environment).
TEST(ReplayWriteFailuresDeathTest, AWriteCutShortLeavesOnlyTheWholeBlocks)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* parentPath = std::getenv("EH_TEST_CUT_REPLAY");
  const std::string path = parentPath ? parentPath : TempPath("cut.replay");
  setenv("EH_TEST_CUT_REPLAY", path.c_str(), 1);
  const auto record = [&path] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{50000, 50000};
    setrlimit(RLIMIT_FSIZE, &limit);
    InputRecorder recorder;
    recorder.StartRecording(path);
    const std::string log = TestSupport::CaptureLog([&recorder] {
      for (unsigned f = 0; f < 900; ++f)
      {
        recorder.CurrentRecord().keyDowns[0] = 'K';
        recorder.Advance();
      }
    });
    std::fprintf(stderr, "%s%s\n", log.c_str(), recorder.IsRecording() ? "recording" : "stopped");
    std::fflush(stderr);
    std::_Exit(0);
  };
  EXPECT_EXIT(record(), ::testing::ExitedWithCode(0),
              "could not be written \\(File too large\\); it keeps its first 300 frames and "
              "the recording stops.*stopped");
  EXPECT_EQ(std::filesystem::file_size(path), InputRecorder::kBlockSize);
  // What is left plays: one whole block.
  InputRecorder player;
  player.StartPlayback(path);
  EXPECT_TRUE(player.ReadBlock());
  EXPECT_EQ(player.GetRecord(299).keyDowns[0], 'K');
  player.Stop();
  unsetenv("EH_TEST_CUT_REPLAY");
  std::remove(path.c_str());
}

TEST_F(InputFixture, CharactersAndKeyUpsShareTheirCount)
{
  const std::string path = TempPath("share.replay");
  InputRecorder& recorder = InputRecorder::Get();
  recorder.StartRecording(path);
  ::Window& window = ::Window::Get();
  window.MessageHandler(WM_KEYDOWN, 'A', 1);
  window.MessageHandler(WM_CHAR, 'a', 1);
  window.MessageHandler(WM_KEYDOWN, 'B', 1);
  window.MessageHandler(WM_CHAR, 'b', 1);
  window.MessageHandler(WM_KEYUP, 'A', 1);
  window.MessageHandler(WM_KEYUP, 'B', 1);
  const FrameRecord& record = recorder.GetRecord(0);
  EXPECT_EQ(record.keyDowns[0], 'A');
  EXPECT_EQ(record.keyDowns[1], 'B');
  EXPECT_EQ(record.characters[0], 'a');
  EXPECT_EQ(record.characters[1], 'b');
  EXPECT_EQ(record.keyUps[2], 'A');
  EXPECT_EQ(record.keyUps[3], 'B');

  // Nine key downs in one frame keep eight.
  recorder.Advance();
  for (int i = 0; i < 9; ++i)
    window.MessageHandler(WM_KEYDOWN, 'C' + i, 1);
  EXPECT_EQ(recorder.GetRecord(1).keyDowns[7], 'C' + 7);
  recorder.Stop();
  std::remove(path.c_str());
}

TEST_F(InputFixture, RealInputIsIgnoredDuringPlaybackButClosingStillQuits)
{
  const std::string path = WriteHandMadeReplay("quiet.replay", [](int, std::string&) {});
  log.ListenAll(kEvents);
  InputRecorder::Get().StartPlayback(path);
  inject->KeyPress('W');
  inject->MouseButtonDown(InputInjector::MouseButton::Left);
  Frame();
  EXPECT_TRUE(log.Entries().empty());
  inject->CloseRequested();
  Frame();
  EXPECT_EQ(GameStateManager::GetNext(), GameStateManager::Quit);
  std::remove(path.c_str());
}

TEST(ReplayErrors, StartFailuresThrowTheirMessages)
{
  InputRecorder recorder;
  try
  {
    recorder.StartPlayback(TempPath("missing.replay"));
    FAIL() << "no exception";
  }
  catch (const InputRecorder::ReplayError& error)
  {
    EXPECT_STREQ(error.what(), "Playback file not found");
  }
  try
  {
    recorder.StartRecording("/nonexistent-folder/x.replay");
    FAIL() << "no exception";
  }
  catch (const InputRecorder::ReplayError& error)
  {
    EXPECT_STREQ(error.what(), "Record file could not be opened");
    EXPECT_EQ(error.Reason(), "No such file or directory");
  }
  // A named pipe would keep the start waiting for a program that writes
  // into it: it is refused at once, with what kind of file it is.
  {
    const TestSupport::NamedPipe pipe(TempPath("pipe.replay"));
    try
    {
      recorder.StartPlayback(pipe.Path());
      FAIL() << "no exception";
    }
    catch (const InputRecorder::ReplayError& error)
    {
      EXPECT_STREQ(error.what(), "Playback file is not a regular file");
      EXPECT_EQ(error.Reason(), "it is a named pipe");
    }
    EXPECT_EQ(recorder.GetMode(), InputRecorder::Off);
  }
  const std::string path = TempPath("both.replay");
  recorder.StartRecording(path);
  EXPECT_THROW(recorder.StartPlayback(path), InputRecorder::ReplayError);
  EXPECT_TRUE(recorder.IsRecording());
  recorder.Stop();
  std::remove(path.c_str());

  // A replay without a whole block would play frames of nothing.
  const std::string shortReplay = TempPath("short.replay");
  for (std::size_t size : {std::size_t(0), InputRecorder::kBlockSize - 1})
  {
    std::ofstream(shortReplay, std::ios::binary | std::ios::trunc) << std::string(size, '\n');
    try
    {
      recorder.StartPlayback(shortReplay);
      FAIL() << "no exception for " << size << " bytes";
    }
    catch (const InputRecorder::ReplayError& error)
    {
      EXPECT_STREQ(error.what(), "Playback file holds no whole block of frames");
    }
    EXPECT_EQ(recorder.GetMode(), InputRecorder::Off);
  }
  // Bytes after the whole blocks are named and left unplayed.
  std::ofstream(shortReplay, std::ios::binary | std::ios::trunc)
    << std::string(InputRecorder::kBlockSize + 10, '\n');
  const std::string log = TestSupport::CaptureLog([&] { recorder.StartPlayback(shortReplay); });
  EXPECT_NE(log.find("[WARNING] The replay " + shortReplay +
                     " ends with 10 bytes that are not a whole block of frames; they are not "
                     "played."),
            std::string::npos)
    << log;
  EXPECT_TRUE(recorder.IsPlayback());
  recorder.Stop();
  std::remove(shortReplay.c_str());
}

TEST(ReplayErrorsDeathTest, OptionsEndTheProgramWithAMessage)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string missing = TempPath("missing.replay");
  const std::string target = TempPath("both.replay");
  const auto parse = [](const std::string& line) {
    CommandLineOptionTable table;
    InputRecorder registrar; // registers "playback" and "record"
    ParseCommandLine(line);
    std::exit(0);
  };
  EXPECT_EXIT(parse("emberhollow --playback=" + missing), ::testing::ExitedWithCode(1),
              "Playback file not found");
  EXPECT_EXIT(parse("emberhollow --record=" + target + " --playback=" + target),
              ::testing::ExitedWithCode(1), "Record and playback cannot be used together");
  std::ofstream(target, std::ios::binary | std::ios::trunc);
  EXPECT_EXIT(parse("emberhollow --playback=" + target), ::testing::ExitedWithCode(1),
              "Playback file holds no whole block of frames: .*both.replay");
  std::remove(target.c_str());
}

// A replay file refused with a reason (one that cannot be made, a named
// pipe) is an ERROR naming the file and the reason, and the game starts
// without the replay.
TEST(ReplayOptions, AFileRefusedWithItsReasonIsAnErrorAndTheStartGoesOn)
{
  const std::string folder = TempPath("replays");
  std::filesystem::create_directories(folder);
  const TestSupport::NamedPipe pipe(TempPath("option-pipe.replay"));
  // Another game records into a replay whose name is as long as a name may
  // be, so that the name beside it is too long.
  const std::size_t prefix = std::filesystem::path(TempPath("")).filename().string().size();
  const std::string longest = std::string(255 - prefix - std::string(".replay").size(), 't');
  const std::string taken = TempPath(longest + ".replay");
  const HeldRecordLock other(taken);
  const struct
  {
    std::string option;
    std::string report;
  } cases[] = {
    {"--record=" + folder, "[ERROR] Record file could not be opened: " + folder +
                             " (Is a directory); the game starts without recording."},
    {"--record=/nonexistent-folder/x.replay",
     "[ERROR] Record file could not be opened: /nonexistent-folder/x.replay (No such file or "
     "directory); the game starts without recording."},
    {"--record=" + taken, "[ERROR] Record file could not be opened: " + taken +
                            " (another instance of the game is recording into it, and " +
                            TempPath(longest + "-2.replay") +
                            " beside it cannot be opened: File name too long); the game starts "
                            "without recording."},
    {"--playback=" + pipe.Path(), "[ERROR] Playback file is not a regular file: " + pipe.Path() +
                                    " (it is a named pipe); the game starts without playback."},
  };
  for (const auto& c : cases)
  {
    const std::string log = TestSupport::CaptureLog([&c] {
      CommandLineOptionTable table;
      InputRecorder registrar; // registers "playback" and "record"
      ParseCommandLine("emberhollow " + c.option);
    });
    EXPECT_NE(log.find(c.report), std::string::npos) << c.option << "\n" << log;
    EXPECT_EQ(InputRecorder::Get().GetMode(), InputRecorder::Off) << c.option;
  }
  std::filesystem::remove_all(folder);
  std::filesystem::remove(taken);
  std::filesystem::remove(TempPath("taken-2.replay"));
}

TEST(ReplayOptions, PlaybackWithoutANamePlaysUntitledReplayFromTheWorkingFolder)
{
  const std::filesystem::path folder = TempPath("cwd");
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "untitled.replay", std::ios::binary) << std::string(37501, '\n');
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  {
    CommandLineOptionTable table;
    InputRecorder registrar;
    ParseCommandLine("emberhollow --playback");
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(InputRecorder::Get().IsPlayback());
  InputRecorder::Get().Stop();
  std::filesystem::remove_all(folder);
}
