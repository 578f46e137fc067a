/*
 * Judges captured frames by comparing single pixels with fixed colours, each channel within a
 * tolerance, and merges neighbouring matching rows into ranges.
 */
#include "EditorFrames.h"

#include <cstdlib>

namespace EditorTest
{
namespace
{
bool Near(const TestSupport::Rgba& pixel, int r, int g, int b, int by)
{
  return std::abs(pixel.r - r) <= by && std::abs(pixel.g - g) <= by && std::abs(pixel.b - b) <= by;
}
}

bool WarningPixel(const TestSupport::Rgba& pixel)
{
  // Green, for example, passes from 103 to 127, both ends included.
  return Near(pixel, 255, 115, 89, 12);
}

std::vector<std::pair<int, int>> WarningLines(const TestSupport::CapturedFrame& frame, int fromX,
                                              int toX, int fromY, int toY)
{
  std::vector<std::pair<int, int>> lines;
  bool inLine = false;
  for (int y = fromY; y < toY; ++y)
  {
    bool warning = false;
    for (int x = fromX; x < toX && !warning; ++x)
      warning = WarningPixel(frame.Pixel(x, y));
    // Warning rows 3, 4 and 7 give (3, 4) and (7, 7).
    if (warning && !inLine)
      lines.emplace_back(y, y);
    // The list is not empty here: a run's first row has just added its pair.
    if (warning)
      lines.back().second = y;
    inLine = warning;
  }
  return lines;
}

bool ShowsTitleBar(const TestSupport::CapturedFrame& frame, const EditorLayout::Place& place)
{
  const TestSupport::Rgba title =
    frame.Pixel(static_cast<int>(place.x + place.width / 2), static_cast<int>(place.y + 8));
  return Near(title, 41, 74, 122, 4) || Near(title, 10, 10, 10, 4);
}
}
