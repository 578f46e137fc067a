#include "editor/EditorLayout.h"

#include "core/GameLog.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace EditorLayout
{
namespace
{
// The side columns take this share of the width, within these bounds.
constexpr float kSideShare = 0.27f;
constexpr float kSideMinimum = 240.0f;
constexpr float kSideMaximum = 420.0f;
// The upper window's share of a side column's height.
constexpr float kRoomEditorShare = 0.55f;
constexpr float kObjectEditorShare = 0.6f;
// Debug Info's share of the height beside "Add Component".
constexpr float kDebugInfoShare = 0.6f;

// The columns of a display: left, middle and right, each a strip of the
// display's usable height.
struct Columns
{
  float left = 0.0f;
  float side = 0.0f;
  float middle = 0.0f;
  float middleWidth = 0.0f;
  float right = 0.0f;
  float top = kGap;
  float height = 0.0f;
};

Columns ColumnsOf(float width, float height)
{
  Columns c;
  c.side = std::clamp(width * kSideShare, kSideMinimum, kSideMaximum);
  // A display too narrow for two side columns and a middle one gives each
  // side column a third of it.
  c.side = std::min(c.side, (width - 4.0f * kGap) / 3.0f);
  c.left = kGap;
  c.middle = c.left + c.side + kGap;
  c.right = width - kGap - c.side;
  c.middleWidth = c.right - kGap - c.middle;
  c.height = std::max(height - 2.0f * kGap, 0.0f);
  return c;
}

// The upper and the lower part of a strip of the column, split at the share.
Place Upper(float x, float width, const Columns& c, float share)
{
  return {x, c.top, width, (c.height - kGap) * share};
}

Place Lower(float x, float width, const Columns& c, float share)
{
  const Place upper = Upper(x, width, c, share);
  const float y = upper.y + upper.height + kGap;
  return {x, y, width, c.top + c.height - y};
}

// The part of the middle column beside "Add Component" (its left part).
float BesideAddComponent(const Columns& c)
{
  return std::max(c.middleWidth - kAddComponentWidth - kGap, 0.0f);
}
}

float AddComponentHeight(float displayHeight)
{
  return std::max(std::min(kAddComponentHeight, (displayHeight - 2.0f * kGap) * 0.75f), 0.0f);
}

Place RoomEditor(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  return Upper(c.left, c.side, c, kRoomEditorShare);
}

Place Archetype(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  return Lower(c.left, c.side, c, kRoomEditorShare);
}

Place ObjectEditor(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  return Upper(c.right, c.side, c, kObjectEditorShare);
}

Place Random(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  return Lower(c.right, c.side, c, kObjectEditorShare);
}

Place AddComponent(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  const float addWidth = std::min(kAddComponentWidth, c.middleWidth);
  return {c.middle + c.middleWidth - addWidth, c.top, addWidth, AddComponentHeight(height)};
}

Place DebugInfo(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  const float besideHeight = AddComponentHeight(height);
  return {c.middle, c.top, BesideAddComponent(c), (besideHeight - kGap) * kDebugInfoShare};
}

Place ActiveObjectList(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  const Place debug = DebugInfo(width, height);
  const float y = debug.y + debug.height + kGap;
  return {c.middle, y, BesideAddComponent(c), c.top + AddComponentHeight(height) - y};
}

Place ParticleEditor(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  const float y = c.top + AddComponentHeight(height) + kGap;
  return {c.middle, y, c.middleWidth, std::max(c.top + c.height - y, 0.0f)};
}

Place Notice(float width, float height)
{
  const Columns c = ColumnsOf(width, height);
  return {c.middle, c.top, std::max(std::min(c.middleWidth, kNoticeWidth), 0.0f), c.height};
}

std::string SectionsToRead(const std::string& text, const std::string& path)
{
  std::string kept;
  kept.reserve(text.size());
  std::unordered_set<std::string_view> headers;
  std::size_t dropped = 0;
  bool keeping = true;
  for (std::size_t start = 0; start < text.size();)
  {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.front() == '[')
    {
      keeping = headers.count(line) != 0 || headers.size() < kMostSections;
      if (keeping)
        headers.insert(line);
      else
        ++dropped;
    }
    if (keeping)
      kept.append(line).append("\n");
    start = end + 1;
  }
  if (dropped > 0)
    EH_WARNING("The editor's layout file " + path + " holds more than " +
               std::to_string(kMostSections) + " sections; the " + std::to_string(dropped) +
               " after them are left out, and the file is written again without them.");
  return kept;
}
}
