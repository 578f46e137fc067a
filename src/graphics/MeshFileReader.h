#pragma once
#include "graphics/BinaryReader.h"
#include "graphics/Skeleton.h"
#include "graphics/Vertex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
// Everything a mesh file holds.
struct MeshFileContents
{
  uint8_t version = 0;
  // 1: skinned, with a skeleton section; anything else: static.
  uint32_t kind = 0;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Skeleton skeleton;
};

// The reader of mesh files ("vbm").  Little-endian, no padding:
//   "VBM", version (u8), kind (u32, only from version 2 on; 1 = skinned),
//   vertex count V, index count I (u32), V vertices (44 bytes each in
//   version 1: position, normal, tangent, uv; the whole 72-byte Vertex in any
//   other version), I indices (u32).
// A skinned file continues with the skeleton: the root transform (16 f32, row
// by row); the bone count and per bone its name (u32 length and bytes), its
// parent index (u32, 0xFFFFFFFF for a root) and its inverse bind matrix (16
// f32); the clip count and per clip its name, track count and per track the
// bone index, key count and key records.  Floats of the root transform and
// the inverse bind matrices whose magnitude is below 0.001 are stored as 0.
//
// The whole file is read into memory first and every count and index is
// checked against the bytes left and its bounds before anything is sized or
// used: vertex and index counts, a mesh without vertices or without indices
// (which would draw nothing), an index count that
// is not a multiple of 3, positions that are not finite numbers, indices past
// the vertices, bone parents past the bones or forming a loop,
// track bones past the bones, counts of clips, tracks and keys.  A check that
// fails makes the read fail with a message naming the file, what was wrong
// and the byte where it was found.
class MeshFileReader
{
public:
  static constexpr uint32_t kSkinned = 1;
  static constexpr uint32_t kNoParent = 0xFFFFFFFFu;

  // Reads the file at the path.  Valid when the file could be read, starts
  // with "VBM" and has its version byte.
  explicit MeshFileReader(const std::string& path);
  // A file held in memory (the caller keeps the bytes alive); `fileName`
  // names it in messages.
  MeshFileReader(const uint8_t* data, size_t size, const std::string& fileName);

  MeshFileReader(const MeshFileReader&) = delete;
  MeshFileReader& operator=(const MeshFileReader&) = delete;

  bool IsValid() const { return m_Valid; }
  uint8_t GetVersion() const { return m_Version; }
  const std::string& GetFileName() const { return m_FileName; }
  // Why the last step failed, naming the file.
  const std::string& GetError() const { return m_Error; }

  // Reads kind, vertices and indices (from offset 4).  False when the reader
  // is not valid or the data is bad; the lists are then left empty.
  bool ReadMesh(uint32_t& kind, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices);
  // Reads the skeleton section that follows the indices of a skinned file
  // and poses the bind pose when the file has clips.  Call after ReadMesh.
  bool ReadSkeleton(Skeleton& skeleton);

  // The whole file held in memory: header, mesh and, for a skinned file, the
  // skeleton.  This is the entry point of loads, tools and fuzzing; on false
  // `error` says what was wrong and `contents` is left empty.
  static bool Read(const uint8_t* data, size_t size, const std::string& fileName,
                   MeshFileContents& contents, std::string& error);

private:
  void ReadHeader();
  bool Fail(const std::string& message);
  bool FailFromReader();
  bool ReadBones(std::vector<Bone>& bones);
  bool ReadClips(std::vector<AnimationClip>& clips, size_t boneCount);

  std::vector<uint8_t> m_Bytes;
  BinaryReader m_Reader;
  bool m_Valid = false;
  std::string m_FileName;
  uint8_t m_Version = 0;
  std::string m_Error;
};
}
