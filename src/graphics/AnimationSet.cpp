/*
 * Parses an animation file held in memory into nested lists of clips, tracks and keys. The walk
 * follows the file's order, sizing each list from its count and then filling it in place, and the
 * first failed read ends it at every level. The result is built apart from the caller's set and
 * handed over only when complete.
 */
#include "graphics/AnimationSet.h"

#include "graphics/BinaryReader.h"
#include "graphics/KeyRecord.h"

namespace
{
// The smallest clip: an empty name and a track count; the smallest track: an
// empty bone name and a key count.
constexpr uint64_t kMinimumClipBytes = 8;
// Two u32 fields of 4 bytes each make 8, so with 20 bytes left a track count of 3 is refused,
// since 20 / 8 allows 2.
constexpr uint64_t kMinimumTrackBytes = 8;

bool ReadClips(Graphics::BinaryReader& reader, std::vector<GlobalAnimationClip>& clips)
{
  uint32_t clipCount = 0;
  if (!reader.ReadU32(clipCount, "clip count") ||
      !reader.CanHold(clipCount, kMinimumClipBytes, "clip count"))
    return false;
  clips.resize(clipCount);
  for (GlobalAnimationClip& clip : clips)
  {
    uint32_t trackCount = 0;
    if (!reader.ReadString(clip.name, "clip name") || !reader.ReadU32(trackCount, "track count") ||
        !reader.CanHold(trackCount, kMinimumTrackBytes, "track count"))
      return false;
    clip.tracks.resize(trackCount);
    for (GlobalAnimationTrack& track : clip.tracks)
    {
      uint32_t keyCount = 0;
      if (!reader.ReadString(track.boneName, "bone name") ||
          !reader.ReadU32(keyCount, "key count") ||
          !reader.CanHold(keyCount, Graphics::KeyRecord::kMinimumBytes, "key count"))
        return false;
      track.keys.resize(keyCount);
      for (Keyframe& key : track.keys)
        if (!Graphics::KeyRecord::Read(reader, key))
          return false;
    }
  }
  return true;
}
}

bool GlobalAnimationSet::Read(const uint8_t* data, size_t size, GlobalAnimationSet& set,
                              std::string& error)
{
  Graphics::BinaryReader reader(data, size);
  std::vector<GlobalAnimationClip> clips;
  if (!ReadClips(reader, clips))
  {
    error = reader.GetError();
    set.clips.clear();
    return false;
  }
  // Moving replaces whatever clips the set held before, so reading twice into one set does not
  // append.
  set.clips = std::move(clips);
  return true;
}
