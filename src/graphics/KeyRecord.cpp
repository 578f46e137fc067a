/*
 * Decodes one keyframe from the stream, taking translation, scale and rotation in that fixed
 * order, each only if its flag bit is set.
 */
#include "graphics/KeyRecord.h"

#include "graphics/BinaryReader.h"

namespace Graphics
{
namespace KeyRecord
{
bool Read(BinaryReader& reader, Keyframe& key)
{
  uint32_t flags = 0;
  reader.ReadU32(flags, "key flags");
  reader.ReadF32(key.time, "key time");
  if (flags & kTranslation)
  {
    float t[3];
    if (reader.ReadF32s(t, 3, "key translation"))
      key.translation = Math::Point3D(t[0], t[1], t[2]);
  }
  if (flags & kScale)
  {
    float s[3];
    if (reader.ReadF32s(s, 3, "key scale"))
      key.scale = Math::Vector3D(s[0], s[1], s[2]);
  }
  if (flags & kRotation)
  {
    float r[4];
    if (reader.ReadF32s(r, 4, "key rotation"))
      key.rotation = Math::Quaternion(r[0], r[1], r[2], r[3]);
  }
  // A false return can leave the key partly filled, since parts are stored as they arrive.
  return !reader.Failed();
}
}
}
