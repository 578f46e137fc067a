#include "input/InputRecorder.h"

#include "core/CommandLineOptions.h"
#include "core/FinalWrite.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "core/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace Platform;

namespace
{
Engine::SingleInstance<InputRecorder> g_Recorder;

// The recorder whose recording an end at once (a crash, an Abort) saves;
// null when none records.
std::atomic<InputRecorder*> g_SavedAtEnd{nullptr};

// How many games recording into one replay path get a file of their own.
constexpr unsigned kMostRecordings = 100;

constexpr std::size_t kCharactersOffset = 2;
constexpr std::size_t kKeyDownsOffset = 36;
constexpr std::size_t kKeyUpsOffset = 44;
constexpr std::size_t kMousePositionOffset = 56;

std::string NormalizedPath(std::string path)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The replay's path as the user can find it: from the root, when the name
// given is relative to the working folder.
std::string WholePath(const std::string& fileName)
{
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(NormalizedPath(fileName), error);
  return error ? fileName : whole.string();
}

// Why a name was passed over for the next one beside it.
enum class PassedOver
{
  No,
  // Another process holds the file locked (another game records into it),
  // or, for a name the game chose, a file stands there.
  Held,
  // A link: a recording is never written through one, so that the file it
  // leads to keeps its text, and nothing is made where it leads.
  Link,
};

// Opens the replay for a recording, without waiting: a named pipe that no
// program reads is refused ("No such device or address") rather than
// waited for; the writes then wait as usual.  A regular file becomes this
// process's own, locked for as long as it records, and is emptied; one that
// another process holds locked (a second game given the same file) is left
// alone.  A link is never followed.  With `fresh` (a name the game chose,
// not the person) only a name that holds nothing is taken, the file made
// there anew: an older recording or anything else standing there is left
// as it is.  A name passed over so gives -1 with `passed` saying why;
// otherwise -1 with errno saying why the open failed.  A file system
// without locks leaves the file taken.
int ClaimRecordFile(const std::string& path, bool fresh, PassedOver& passed)
{
  passed = PassedOver::No;
  const int made = fresh ? O_EXCL : 0;
  const int descriptor =
    ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | made, 0644);
  if (descriptor < 0)
  {
    struct stat info
    {
    };
    if (fresh && errno == EEXIST)
      passed = PassedOver::Held;
    else if (errno == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      passed = PassedOver::Link;
    return -1;
  }
  struct stat info
  {
  };
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
  {
    int locked = 0;
    do
      locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK)
      passed = PassedOver::Held;
    // Emptied only once it is this process's own: another game's
    // recording goes on untouched.
    if (passed != PassedOver::No || ::ftruncate(descriptor, 0) != 0)
    {
      const int failure = errno;
      ::close(descriptor);
      errno = failure;
      return -1;
    }
  }
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// Why the name the person gave was passed over, for the reason of a
// recording that could not start.
std::string WhyPassedOver(PassedOver passed)
{
  return passed == PassedOver::Link ? "it is a link, which the game never records through"
                                    : "another instance of the game is recording into it";
}

// A replay option that fails on a file it refuses (with the reason) is an
// ERROR naming the file, and the game starts without the replay (`without`:
// "playback", "recording").  Any other failure ends the program at once
// with a message naming the file, in the log and on standard error, and a
// failure status: nothing can run on a missing replay.
void RunReplayOption(void (InputRecorder::*start)(const std::string&), const char* value,
                     const char* without)
{
  const std::string fileName = value ? value : InputRecorder::kDefaultFile;
  try
  {
    (InputRecorder::Get().*start)(fileName);
  }
  catch (const InputRecorder::ReplayError& error)
  {
    const std::string message = std::string(error.what()) + ": " + WholePath(fileName);
    if (!error.Reason().empty())
    {
      EH_ERROR(message + " (" + error.Reason() + "); the game starts without " + without + ".");
      return;
    }
    GameLog::Get().Write("ERROR", message, nullptr, nullptr, 0);
    std::fprintf(stderr, "%s\n", message.c_str());
    GameLog::Get().EndProgram(EXIT_FAILURE);
  }
}
}

void FrameRecord::Write(std::uint8_t* bytes) const
{
  std::fill(bytes, bytes + kSize, std::uint8_t(0));
  bytes[0] = mouseFlags;
  for (int i = 0; i < kCharacterCount; ++i)
  {
    bytes[kCharactersOffset + 2 * i] = static_cast<std::uint8_t>(characters[i] & 0xFF);
    bytes[kCharactersOffset + 2 * i + 1] = static_cast<std::uint8_t>(characters[i] >> 8);
  }
  std::copy(keyDowns.begin(), keyDowns.end(), bytes + kKeyDownsOffset);
  std::copy(keyUps.begin(), keyUps.end(), bytes + kKeyUpsOffset);
  for (int i = 0; i < 4; ++i)
    bytes[kMousePositionOffset + i] = static_cast<std::uint8_t>(mousePosition >> (8 * i));
}

void FrameRecord::Read(const std::uint8_t* bytes)
{
  mouseFlags = bytes[0];
  for (int i = 0; i < kCharacterCount; ++i)
    characters[i] = static_cast<std::uint16_t>(bytes[kCharactersOffset + 2 * i] |
                                               (bytes[kCharactersOffset + 2 * i + 1] << 8));
  std::copy(bytes + kKeyDownsOffset, bytes + kKeyDownsOffset + kKeySlots, keyDowns.begin());
  std::copy(bytes + kKeyUpsOffset, bytes + kKeyUpsOffset + kKeySlots, keyUps.begin());
  mousePosition = 0;
  for (int i = 0; i < 4; ++i)
    mousePosition |= static_cast<std::uint32_t>(bytes[kMousePositionOffset + i]) << (8 * i);
}

bool FrameRecord::operator==(const FrameRecord& other) const
{
  return mouseFlags == other.mouseFlags && characters == other.characters &&
         keyDowns == other.keyDowns && keyUps == other.keyUps &&
         mousePosition == other.mousePosition;
}

InputRecorder& InputRecorder::Get()
{
  return g_Recorder.Get();
}

InputRecorder::InputRecorder()
{
  RegisterCommandLineOption("playback", [](const char* value) {
    RunReplayOption(&InputRecorder::StartPlayback, value, "playback");
  });
  RegisterCommandLineOption("record", [](const char* value) {
    RunReplayOption(&InputRecorder::StartRecording, value, "recording");
  });
}

InputRecorder::~InputRecorder()
{
  Stop();
}

void InputRecorder::RequireOff() const
{
  if (m_Mode != Off)
    throw ReplayError("Record and playback cannot be used together");
}

void InputRecorder::StartPlayback(const std::string& fileName)
{
  RequireOff();
  // A folder opens for reading like a file but holds no frames.
  std::error_code error;
  if (std::filesystem::is_directory(NormalizedPath(fileName), error))
    throw ReplayError("Playback file is a folder");
  // A named pipe or a device would keep the start waiting for a writer, or
  // give frames without end.
  const std::string kind = Util::SpecialFileKind(fileName);
  if (!kind.empty())
    throw ReplayError("Playback file is not a regular file", "it is " + kind);
  m_File.open(NormalizedPath(fileName), std::ios::in | std::ios::binary);
  if (!m_File.good())
  {
    m_File.close();
    throw ReplayError("Playback file not found");
  }
  // A replay too short for one block would play nothing at all (a recording
  // cut off before its first block was written, for example).
  const std::size_t size =
    static_cast<std::size_t>(std::filesystem::file_size(NormalizedPath(fileName), error));
  if (error || size < kBlockSize)
  {
    m_File.close();
    throw ReplayError("Playback file holds no whole block of frames");
  }
  if (size % kBlockSize != 0)
    EH_WARNING("The replay " + WholePath(fileName) + " ends with " +
               std::to_string(size % kBlockSize) +
               " bytes that are not a whole block of frames; they are not played.");
  m_Mode = Playback;
  m_FrameIndex = 0;
  ClearRecords();
}

void InputRecorder::StartRecording(const std::string& fileName)
{
  RequireOff();
  // Each game records into a file of its own, so that two games given the
  // same file never empty or mix each other's recordings: while another
  // holds it, this one takes the first of "<name>-2<extension>",
  // "<name>-3<extension>", ... beside it, named as the log names its
  // instances' files, that holds no file (an earlier game's recording
  // there is kept, and a link there is not followed).  A link given as the
  // name is passed over so too.
  const std::string path = NormalizedPath(fileName);
  std::string taken;
  PassedOver first = PassedOver::No;
  for (unsigned instance = 1; instance <= kMostRecordings && m_RecordFile < 0; ++instance)
  {
    taken = GameLog::InstanceLogPath(path, instance);
    PassedOver passed = PassedOver::No;
    m_RecordFile = ClaimRecordFile(taken, instance > 1, passed);
    if (instance == 1)
      first = passed;
    if (m_RecordFile >= 0 || passed != PassedOver::No)
      continue;
    std::string reason = std::strerror(errno);
    if (instance > 1)
      reason = WhyPassedOver(first) + ", and " + WholePath(taken) +
               " beside it cannot be opened: " + reason;
    throw ReplayError("Record file could not be opened", reason);
  }
  if (m_RecordFile < 0)
    throw ReplayError("Record file could not be opened",
                      WhyPassedOver(first) + ", and the " + std::to_string(kMostRecordings - 1) +
                        " names beside it that it may take hold files already");
  m_RecordPath = WholePath(taken);
  m_BlocksWritten = 0;
  m_Writing = false;
  m_Mode = Recording;
  m_FrameIndex = 0;
  m_KeyDownCount = 0;
  m_KeyUpAndCharacterCount = 0;
  ClearRecords();
  // An end at once (a crash, a report answered Abort) writes what the
  // recording holds (when this recorder is the one recording: only one is).
  InputRecorder* none = nullptr;
  if (g_SavedAtEnd.compare_exchange_strong(none, this))
    Core::SetFinalWrite(&InputRecorder::WriteLastFramesAtEnd);
  if (first == PassedOver::Held)
    EH_WARNING("Another instance of the game is recording into the replay " + WholePath(path) +
               "; this one records into " + m_RecordPath + ".");
  else if (first == PassedOver::Link)
    EH_WARNING("The replay " + WholePath(path) +
               " is a link, which the game never records through (the file it leads to is "
               "left as it is); this game records into " +
               m_RecordPath + ".");
}

void InputRecorder::Stop()
{
  if (m_Mode == Recording && HoldsUnwrittenFrames())
    WriteBlock();
  Close();
}

void InputRecorder::Close()
{
  InputRecorder* self = this;
  if (g_SavedAtEnd.compare_exchange_strong(self, nullptr))
    Core::SetFinalWrite(nullptr);
  // Held for good: an end at once from here on has nothing to write.
  m_Writing = true;
  if (m_RecordFile >= 0)
    ::close(m_RecordFile);
  m_RecordFile = -1;
  m_File.close();
  m_File.clear();
  m_Mode = Off;
  m_FrameIndex = 0;
  m_KeyDownCount = 0;
  m_KeyUpAndCharacterCount = 0;
  ClearRecords();
}

void InputRecorder::ClearRecords()
{
  m_Records.fill(FrameRecord{});
}

void InputRecorder::Capture(CaptureKind kind, std::uint8_t value)
{
  if (m_Mode != Recording)
    return;
  FrameRecord& record = CurrentRecord();
  switch (kind)
  {
  case CaptureKind::KeyDown:
    if (m_KeyDownCount < FrameRecord::kKeySlots)
      record.keyDowns[m_KeyDownCount++] = value;
    break;
  case CaptureKind::KeyUp:
    if (m_KeyUpAndCharacterCount < FrameRecord::kKeySlots)
      record.keyUps[m_KeyUpAndCharacterCount++] = value;
    break;
  case CaptureKind::MouseButtons: record.mouseFlags |= value; break;
  }
}

void InputRecorder::CaptureCharacter(std::uint16_t unit)
{
  if (m_Mode != Recording || m_KeyUpAndCharacterCount + 1 >= FrameRecord::kCharacterCount)
    return;
  FrameRecord& record = CurrentRecord();
  record.characters[m_KeyUpAndCharacterCount] = unit;
  record.characters[m_KeyUpAndCharacterCount + 1] = 0;
  ++m_KeyUpAndCharacterCount;
}

void InputRecorder::CaptureMouseMove(std::uint32_t position)
{
  if (m_Mode == Recording)
    CurrentRecord().mousePosition = position;
}

void InputRecorder::CaptureWheel(int delta)
{
  if (m_Mode != Recording || delta == 0)
    return;
  // The frame's last wheel direction wins.
  std::uint8_t& flags = CurrentRecord().mouseFlags;
  flags = static_cast<std::uint8_t>((flags & ~FrameRecord::kWheelMask) |
                                    (delta > 0 ? FrameRecord::kWheelUp : FrameRecord::kWheelDown));
}

bool InputRecorder::ReadBlock()
{
  if (m_Mode != Playback)
    return false;
  std::string block(kBlockSize, '\0');
  m_File.read(&block[0], static_cast<std::streamsize>(kBlockSize));
  if (static_cast<std::size_t>(m_File.gcount()) != kBlockSize)
  {
    // The end of the replay: playback is over.
    Stop();
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
  for (unsigned frame = 0; frame < kFramesPerBlock; ++frame)
    m_Records[frame].Read(bytes + frame * (FrameRecord::kSize + 1) + 1);
  return true;
}

bool InputRecorder::HoldsUnwrittenFrames() const
{
  return m_FrameIndex > 0 || !(m_Records[m_FrameIndex] == FrameRecord{});
}

bool InputRecorder::WriteBlockToFile()
{
  if (m_Writing.exchange(true))
    return true;
  // Frame by frame from a small buffer: nothing is allocated, so the crash
  // handler can write a block the same way.
  bool written = true;
  char frame[FrameRecord::kSize + 1];
  frame[0] = '\n';
  for (const FrameRecord& record : m_Records)
  {
    record.Write(reinterpret_cast<std::uint8_t*>(frame + 1));
    written = written && Util::WriteAll(m_RecordFile, frame, sizeof frame);
  }
  written = written && Util::WriteAll(m_RecordFile, "\n", 1);
  if (written)
    ++m_BlocksWritten;
  else
  {
    // Part of a block would make every later frame play at the wrong time:
    // the file keeps its whole blocks only.
    const int failure = errno;
    const off_t whole = static_cast<off_t>(m_BlocksWritten * kBlockSize);
    if (::ftruncate(m_RecordFile, whole) == 0)
      ::lseek(m_RecordFile, whole, SEEK_SET);
    errno = failure;
  }
  m_Writing = false;
  return written;
}

void InputRecorder::WriteBlock()
{
  if (m_Mode != Recording || WriteBlockToFile())
    return;
  const std::string reason = std::strerror(errno);
  const std::uint64_t frames = m_BlocksWritten * kFramesPerBlock;
  const std::string path = m_RecordPath;
  // Later blocks would leave a gap in the replay: the recording ends here.
  Close();
  EH_ERROR("The replay " + path + " could not be written (" + reason + "); it keeps its first " +
           std::to_string(frames) + " frames and the recording stops.");
}

void InputRecorder::WriteLastFramesAtEnd()
{
  InputRecorder* recorder = g_SavedAtEnd.load();
  if (recorder && recorder->m_Mode == Recording && recorder->m_RecordFile >= 0 &&
      recorder->HoldsUnwrittenFrames())
    recorder->WriteBlockToFile();
}

void InputRecorder::PlayFrame(const MessageHandler& handler, const KeyHandler& keyDown) const
{
  if (m_Mode != Playback)
    return;
  const FrameRecord& record = m_Records[m_FrameIndex];
  if (record.mousePosition != 0)
    handler(WM_MOUSEMOVE, 0, static_cast<LPARAM>(record.mousePosition));
  const std::uint8_t wheel = record.mouseFlags & FrameRecord::kWheelMask;
  if (wheel == FrameRecord::kWheelUp || wheel == FrameRecord::kWheelDown)
  {
    const int delta = wheel == FrameRecord::kWheelUp ? WHEEL_DELTA : -WHEEL_DELTA;
    handler(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16, 0);
  }
  for (int slot = 0; slot < FrameRecord::kKeySlots; ++slot)
  {
    if (record.keyDowns[slot] != 0)
      keyDown(record.keyDowns[slot]);
    if (record.keyUps[slot] != 0)
      handler(WM_KEYUP, record.keyUps[slot], 0);
  }
  for (int index = 0; index < FrameRecord::kCharacterCount - 1; ++index)
    if (record.characters[index] != 0)
      handler(WM_CHAR, record.characters[index], 0);
  const std::uint32_t buttons[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
                                   WM_LBUTTONUP,   WM_RBUTTONUP,   WM_MBUTTONUP};
  for (int bit = 0; bit < 6; ++bit)
    if (record.mouseFlags & (1u << bit))
      handler(buttons[bit], 0, 0);
}

void InputRecorder::Advance()
{
  if (m_Mode == Off)
    return;
  ++m_FrameIndex;
  if (m_FrameIndex >= kFramesPerBlock)
  {
    m_FrameIndex = 0;
    if (m_Mode == Recording)
    {
      WriteBlock();
      ClearRecords();
    }
  }
  m_KeyDownCount = 0;
  m_KeyUpAndCharacterCount = 0;
}
