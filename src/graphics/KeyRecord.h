#pragma once
#include "graphics/AnimationClip.h"

#include <cstdint>

namespace Graphics
{
class BinaryReader;

// The key record that mesh and animation files share: flags (u32, bits 0 to
// 2 read), time (f32), then translation (3 x f32) when bit 0 is set, scale
// (3 x f32) when bit 1 is set and rotation x, y, z, w (4 x f32) when bit 2 is
// set.  8 to 48 bytes.
namespace KeyRecord
{
constexpr uint32_t kTranslation = 1;
constexpr uint32_t kScale = 2;
constexpr uint32_t kRotation = 4;
// The smallest record: flags and time.
constexpr uint32_t kMinimumBytes = 8;

// Reads one record into a key, which should hold the defaults for the parts
// the record leaves out; the values are stored as read.
bool Read(BinaryReader& reader, Keyframe& key);
}
}
