#pragma once
#include "graphics/AnimationClip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A track of an animation file: it names its bone, so one set can drive any
// skeleton that has bones of those names.
struct GlobalAnimationTrack
{
  std::string boneName;
  std::vector<Keyframe> keys;
};

struct GlobalAnimationClip
{
  std::string name;
  std::vector<GlobalAnimationTrack> tracks;
};

// The clips of one animation file ("vba"), named after the file without its
// extension, lower-cased.
//
// The file: little-endian, no header; the clip count (u32), then per clip its
// name (u32 length and bytes), its track count (u32) and its tracks; per
// track the bone name, the key count (u32) and the key records.  Nothing
// after the last key is read.
struct GlobalAnimationSet
{
  std::string name;
  std::vector<GlobalAnimationClip> clips;

  // Reads a whole animation file held in memory into `set` (its clips; the
  // name is left as it is).  Every count is checked against the bytes left
  // before a list is sized; on false `error` says what was wrong and at
  // which byte, and `set` holds no clips.
  static bool Read(const uint8_t* data, size_t size, GlobalAnimationSet& set, std::string& error);
};
