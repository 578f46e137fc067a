/*
 * Gives the model tests their file access, a private game log and a known skinned mesh whose bytes
 * can be damaged on purpose. A test turns the mesh description into bytes, finds a count field
 * with one of the offset functions, overwrites it with PatchU32 and saves the result with
 * WriteBytes. The offsets hold only for bytes made from the same description.
 */
#include "ModelTestSupport.h"

#include "core/GameLog.h"
#include "graphics/KeyRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace ModelTest
{
using namespace Graphics::ModelFileWriter;

std::string FixturePath(const std::string& name)
{
  return std::string(EMBERHOLLOW_TEST_DIR) + "/Fixtures/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  // The check is non-fatal because a fatal one needs a void function; an unopened file fails the
  // test and yields an empty vector.
  EXPECT_TRUE(file) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file) << path;
}

std::string ReadText(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

CapturedLog::CapturedLog()
{
  // Drops the current log first, so that Get starts a fresh one for this folder.
  GameLog::Destroy();
  GameLog::Get().Open(m_Folder / "GameLog.log");
}

CapturedLog::~CapturedLog()
{
  GameLog::Destroy();
}

std::string CapturedLog::Text() const
{
  return ReadText(m_Folder / "GameLog.log");
}

void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
  // A failed check leaves only this helper, with the bytes untouched; the calling test runs on.
  ASSERT_LE(offset + 4, bytes.size());
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

namespace
{
KeyRecordData Key(float time, uint32_t flags, Math::Point3D translation,
                  Math::Quaternion rotation = {})
{
  KeyRecordData record;
  record.flags = flags;
  record.key.time = time;
  record.key.translation = translation;
  record.key.rotation = rotation;
  return record;
}
}

MeshDescription SkinnedMesh()
{
  MeshDescription mesh;
  mesh.version = 2;
  mesh.kind = 1;
  mesh.vertices = {Vertex(0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0),
                   Vertex(1, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0),
                   Vertex(0, 1, 0, 0, 0, -1, 1, 0, 0, 0, 1)};
  mesh.indices = {0, 1, 2};
  mesh.bones = {{"Root", 0xFFFFFFFFu, {}}, {"Arm", 0, {}}, {"Hand", 1, {}}};
  ClipRecordData clip;
  clip.name = "Wave";
  const uint32_t t = Graphics::KeyRecord::kTranslation;
  const uint32_t tr = t | Graphics::KeyRecord::kRotation;
  for (uint32_t bone = 0; bone < 3; ++bone)
  {
    TrackRecordData track;
    track.boneIndex = bone;
    track.keys = {
      Key(0.0f, tr, Math::Point3D(0, 1, 0), Math::Quaternion(0, 0, 0.7071068f, 0.7071068f)),
      Key(1.0f, t, Math::Point3D(0, 2, 0))};
    clip.tracks.push_back(track);
  }
  mesh.clips = {clip};
  return mesh;
}

size_t BoneCountOffset(const MeshDescription& mesh)
{
  // For SkinnedMesh, 16 + 3 * 72 + 3 * 4 + 64 = 308.
  return 16 + mesh.vertices.size() * 72 + mesh.indices.size() * 4 + 64;
}

size_t ClipCountOffset(const MeshDescription& mesh)
{
  // Without clips the count is the last four bytes, and what precedes it does not depend on the
  // clips.
  MeshDescription withoutClips = mesh;
  withoutClips.clips.clear();
  return MeshBytes(withoutClips).size() - 4;
}
}
