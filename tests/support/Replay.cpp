/*
 * Collects input in frame records and writes them as a binary replay. The input methods reach
 * their records through At, which grows the list on demand, so frames may be given in any order;
 * Click and Drag are built from MoveMouse and Buttons.
 */
#include "support/Replay.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace TestSupport
{
namespace
{
// The key in the first free slot of the frame's list.
void Put(std::array<std::uint8_t, FrameRecord::kKeySlots>& slots, std::uint8_t key)
{
  *std::find(slots.begin(), slots.end(), 0) = key;
}
}

void Replay::Key(unsigned down, std::uint8_t key, unsigned frames)
{
  Put(At(down).keyDowns, key);
  Put(At(down + frames).keyUps, key);
}

void Replay::Type(unsigned frame, char16_t character)
{
  // The list of a frame's characters ends at its first 0.
  auto& characters = At(frame).characters;
  *std::find(characters.begin(), characters.end() - 1, 0) = character;
}

void Replay::MoveMouse(unsigned frame, int x, int y)
{
  // x takes the low 16 bits and y the high ones: (3, 2) gives 0x00020003. A negative or larger x
  // would run into y's bits.
  At(frame).mousePosition = static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 16;
}

void Replay::Buttons(unsigned frame, std::uint8_t flags)
{
  At(frame).mouseFlags |= flags;
}

void Replay::Click(unsigned frame, int x, int y)
{
  MoveMouse(frame, x, y);
  Buttons(frame + 2, FrameRecord::kLeftDown);
  Buttons(frame + 4, FrameRecord::kLeftUp);
}

void Replay::Drag(unsigned frame, const std::vector<std::pair<int, int>>& points)
{
  MoveMouse(frame, points.front().first, points.front().second);
  Buttons(frame + 2, FrameRecord::kLeftDown);
  // Three points from frame 10 give the press at 12, moves at 15 and 18, and the release at 21.
  unsigned at = frame + 2;
  for (std::size_t i = 1; i < points.size(); ++i)
    MoveMouse(at += 3, points[i].first, points[i].second);
  Buttons(at + 3, FrameRecord::kLeftUp);
}

void Replay::Write(const std::filesystem::path& file)
{
  // Adding a whole block before dividing leaves the spare frame: 299 frames give one block, 300
  // give two.
  const std::size_t blocks =
    (m_Frames.size() + InputRecorder::kFramesPerBlock) / InputRecorder::kFramesPerBlock;
  m_Frames.resize(blocks * InputRecorder::kFramesPerBlock);
  std::ofstream out(file, std::ios::binary);
  std::uint8_t bytes[FrameRecord::kSize];
  for (std::size_t i = 0; i < m_Frames.size(); ++i)
  {
    m_Frames[i].Write(bytes);
    out.put('\n');
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    if ((i + 1) % InputRecorder::kFramesPerBlock == 0)
      out.put('\n');
  }
}

FrameRecord& Replay::At(unsigned frame)
{
  // Growth may move the records, so a reference from an earlier call must not be used after it.
  if (frame >= m_Frames.size())
    m_Frames.resize(frame + 1);
  return m_Frames[frame];
}
}
