#pragma once
#include "platform/WindowMessages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

// One frame of recorded keyboard and mouse input.  In a replay file it takes
// 124 bytes, every multi-byte value little-endian:
//   0 mouse flags, 1 reserved, 2 seventeen UTF-16 characters, 36 eight key
//   downs, 44 eight key ups, 52 reserved, 56 mouse position, 60 reserved.
struct FrameRecord
{
  static constexpr std::size_t kSize = 124;
  static constexpr int kCharacterCount = 17;
  static constexpr int kKeySlots = 8;

  // Mouse flags: buttons down and up, accumulated over the frame; bits 6 and
  // 7 hold the wheel (0 none, 1 up, 2 down).
  static constexpr std::uint8_t kLeftDown = 1;
  static constexpr std::uint8_t kRightDown = 2;
  static constexpr std::uint8_t kMiddleDown = 4;
  static constexpr std::uint8_t kLeftUp = 8;
  static constexpr std::uint8_t kRightUp = 16;
  static constexpr std::uint8_t kMiddleUp = 32;
  static constexpr std::uint8_t kWheelMask = 0xC0;
  static constexpr std::uint8_t kWheelUp = 0x40;
  static constexpr std::uint8_t kWheelDown = 0x80;

  std::uint8_t mouseFlags = 0;
  std::array<std::uint16_t, kCharacterCount> characters{};
  std::array<std::uint8_t, kKeySlots> keyDowns{};
  std::array<std::uint8_t, kKeySlots> keyUps{};
  std::uint32_t mousePosition = 0; // x low word, y high word; 0: no move

  void Write(std::uint8_t* bytes) const;
  void Read(const std::uint8_t* bytes);
  bool operator==(const FrameRecord& other) const;
};

// Records the keyboard and mouse input that reaches the window into a replay
// file, frame by frame, or feeds such a file back in place of the real input.
// The command-line options "record" and "playback" switch it on.
//
// Replay file: no header; blocks of 300 frames, each frame a newline and its
// 124-byte record, a newline after the block: 37,501 bytes a block.  Only
// whole blocks are written: when the recording ends (the game's end, a stop
// signal, a crash, a report answered Abort) its last frames are written as a block padded with empty
// frames.
class InputRecorder
{
public:
  enum Mode : int
  {
    Recording = 0,
    Playback = 1,
    Off = 2,
  };
  enum class CaptureKind
  {
    KeyDown,
    KeyUp,
    MouseButtons,
  };

  static constexpr unsigned kFramesPerBlock = 300;
  static constexpr std::size_t kBlockSize = kFramesPerBlock * (FrameRecord::kSize + 1) + 1;
  static constexpr const char* kDefaultFile = "untitled.replay";

  // A replay option that cannot be carried out.  A file refused with a
  // reason (the system's, or what kind of file it is) leaves the game to
  // start without the replay; any other ends the start.
  class ReplayError : public std::runtime_error
  {
  public:
    explicit ReplayError(const std::string& message, std::string reason = std::string())
      : std::runtime_error(message), m_Reason(std::move(reason))
    {
    }
    // Empty when the start cannot go on.
    const std::string& Reason() const { return m_Reason; }

  private:
    std::string m_Reason;
  };

  // The instance; the first call registers the options "playback" and "record".
  static InputRecorder& Get();

  InputRecorder();
  // Ends a recording as Stop does.
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Opens the replay for reading and turns playback on.  Throws ReplayError
  // "Playback file not found", "Playback file is a folder", "Playback file
  // holds no whole block of frames", "Playback file is not a regular file"
  // (a named pipe or a device, which could keep the start waiting for ever;
  // its reason says which) or, when recording or playback is already on,
  // "Record and playback cannot be used together".  The options' handlers
  // report them with the file's path.  Bytes after the last whole block are
  // a WARNING: they are not played.
  void StartPlayback(const std::string& fileName);
  // Creates (or empties) the replay and turns recording on.  The file stays
  // locked as this process's own while it records: when another process (a
  // second game given the same file) holds it, that recording is left alone
  // and this one goes to the first free "<name>-2<extension>",
  // "<name>-3<extension>", ... beside it, which a WARNING names with the
  // name given.  A link given as the name is never recorded through (the
  // file it leads to keeps its text): it is passed over so too.  Throws
  // ReplayError "Record file could not be opened" with the system's reason
  // (a named pipe that no program reads is refused rather than waited for;
  // the reason names the file beside it that could not be opened, or says
  // that every one is taken), or the message above.
  void StartRecording(const std::string& fileName);
  // Turns the recorder off and closes the file.  A recording first writes
  // the frames of its current block, padded with empty frames to a whole
  // block (nothing when the block has no frame yet).
  void Stop();

  // Stores a key down, key up or mouse-button flags in the current record
  // while recording.
  void Capture(CaptureKind kind, std::uint8_t value);
  // The window's own captures while recording.
  void CaptureCharacter(std::uint16_t unit);
  void CaptureMouseMove(std::uint32_t position);
  void CaptureWheel(int delta);

  // Reads the next whole block into the records.  At the end of the file
  // (or at a block cut short) playback ends: the recorder turns off, so the
  // last block is not replayed again, and false is returned.
  bool ReadBlock();
  // Writes the records as one block to the file.  A write that fails is an
  // ERROR naming the file: the file is cut back to its whole blocks and the
  // recording stops.
  void WriteBlock();

  // Plays the current record: the message handler gets the mouse move (when
  // the mouse moved), the wheel (when it turned), the key ups, characters and
  // mouse buttons; keyDown gets the key downs directly.
  using MessageHandler =
    std::function<void(std::uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam)>;
  using KeyHandler = std::function<void(int code)>;
  void PlayFrame(const MessageHandler& handler, const KeyHandler& keyDown) const;

  // After the frame's messages: the next record; at the end of a block the
  // block is written (when recording) and the records cleared.
  void Advance();

  Mode GetMode() const { return m_Mode; }
  bool IsPlayback() const { return m_Mode == Playback; }
  bool IsRecording() const { return m_Mode == Recording; }
  unsigned GetFrameIndex() const { return m_FrameIndex; }
  const FrameRecord& GetRecord(unsigned index) const { return m_Records.at(index); }
  FrameRecord& CurrentRecord() { return m_Records[m_FrameIndex]; }

private:
  void ClearRecords();
  void RequireOff() const;
  // Turns the recorder off and closes the files without writing anything.
  void Close();
  // Whether the current block holds a frame that is not yet written.
  bool HoldsUnwrittenFrames() const;
  // Writes the records as one block to the record file, only while no other
  // write holds it (one that a crash interrupted); async-signal-safe.  On a
  // failure the file is cut back to its whole blocks.  False when the block
  // could not be written whole (errno tells why), true when written or when
  // another write held the file.
  bool WriteBlockToFile();
  // The final write of an end at once (a crash, a report answered Abort):
  // the last frames of the recording.
  static void WriteLastFramesAtEnd();

  unsigned m_FrameIndex = 0;
  unsigned m_KeyDownCount = 0;
  unsigned m_KeyUpAndCharacterCount = 0;
  std::array<FrameRecord, kFramesPerBlock> m_Records{};
  Mode m_Mode = Off;
  // The replay being played.
  std::fstream m_File;
  // The replay being recorded: written with plain system calls, which the
  // crash handler can make too.
  int m_RecordFile = -1;
  std::string m_RecordPath;
  std::uint64_t m_BlocksWritten = 0;
  // Set while a block is written to the record file.
  std::atomic<bool> m_Writing{false};
};
