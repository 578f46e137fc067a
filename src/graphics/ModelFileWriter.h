#pragma once
#include "graphics/AnimationClip.h"
#include "graphics/Vertex.h"
#include "math/Matrix4x4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
// What the data tools write into mesh ("vbm") and animation ("vba") files;
// the layouts are those the readers expect (MeshFileReader,
// GlobalAnimationSet).  Keys carry the flags that say which parts the record
// stores, so a file can say exactly what it means.
namespace ModelFileWriter
{
struct KeyRecordData
{
  // Bit 0 translation, bit 1 scale, bit 2 rotation (KeyRecord).
  uint32_t flags = 0;
  Keyframe key;
};

struct TrackRecordData
{
  // Mesh files address bones by index, animation files by name.
  uint32_t boneIndex = 0;
  std::string boneName;
  std::vector<KeyRecordData> keys;
};

struct ClipRecordData
{
  std::string name;
  std::vector<TrackRecordData> tracks;
};

struct BoneRecordData
{
  std::string name;
  // 0xFFFFFFFF for a root bone.
  uint32_t parent = 0xFFFFFFFFu;
  Math::Matrix4x4 inverseBindMatrix;
};

struct MeshDescription
{
  // Version 1 stores 44 bytes a vertex and no kind; others the whole vertex.
  uint8_t version = 2;
  // 1: skinned (the skeleton section follows the indices).
  uint32_t kind = 0;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Math::Matrix4x4 rootTransform;
  std::vector<BoneRecordData> bones;
  std::vector<ClipRecordData> clips;
};

struct AnimationDescription
{
  std::vector<ClipRecordData> clips;
};

// The bytes of the files.  Version 1 cannot hold a skeleton: its kind is
// not written and it is read as static.
std::vector<uint8_t> MeshBytes(const MeshDescription& mesh);
std::vector<uint8_t> AnimationBytes(const AnimationDescription& animation);

// Writes the bytes to a temporary file beside the path and renames it over
// the path, so a failed write never leaves a partial file.  False with
// `error` when it could not write.
bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
}
}
