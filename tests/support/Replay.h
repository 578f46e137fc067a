#pragma once
// Keyboard and mouse input for a program run, frame by frame, written as a
// replay file that the program plays back with "--playback".
#include "input/InputRecorder.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace TestSupport
{
class Replay
{
public:
  // A key down in frame `down` and up `frames` frames later.
  void Key(unsigned down, std::uint8_t key, unsigned frames = 2);
  // A character typed in the frame (a UTF-16 unit, as the window gives it).
  void Type(unsigned frame, char16_t character);
  // The cursor moved to (x, y) in the frame.
  void MoveMouse(unsigned frame, int x, int y);
  // Mouse flags (FrameRecord::kLeftDown, kWheelUp, ...) added to the frame.
  void Buttons(unsigned frame, std::uint8_t flags);
  // The cursor moved to (x, y), the left button pressed there two frames
  // later and let go two frames after that.
  void Click(unsigned frame, int x, int y);
  // The left button pressed at the first point, the cursor moved through
  // the others three frames apart, and the button let go.
  void Drag(unsigned frame, const std::vector<std::pair<int, int>>& points);

  // Writes whole replay blocks (300 frames each), enough to hold every
  // frame given and always at least one frame more.
  void Write(const std::filesystem::path& file);

private:
  FrameRecord& At(unsigned frame);

  std::vector<FrameRecord> m_Frames;
};
}
