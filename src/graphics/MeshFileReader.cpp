/*
 * Turns the bytes of a mesh file into vertices, indices and, for skinned meshes, a skeleton with
 * its animation clips. The constructors check the magic and read the version; ReadMesh then reads
 * the geometry, and ReadSkeleton continues from where ReadMesh stopped, so it has to be called
 * second. Counts are checked against the bytes left before lists are sized by them. Results are
 * built in locals and moved out only when complete, and the first failure is the one kept as the
 * error text. The static Read runs the whole sequence on bytes in memory.
 */
#include "graphics/MeshFileReader.h"

#include "core/ReadFailure.h"
#include "graphics/KeyRecord.h"

#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
// Bytes of the smallest bone record (empty name, parent, matrix), clip
// (empty name, track count) and track (bone index, key count).
constexpr uint64_t kMinimumBoneBytes = 4 + 4 + 64;
constexpr uint64_t kMinimumClipBytes = 8;
constexpr uint64_t kMinimumTrackBytes = 8;

// The matrices of the skeleton are stored with their tiny entries made
// exactly 0 (the magnitude is taken in double precision).
void FlushTinyEntries(Math::Matrix4x4& matrix)
{
  // In double precision the float nearest to 0.001 is slightly above 0.001 and stays, while 0.0009
  // becomes 0. Not-a-number entries also stay, because the comparison is false for them.
  float* values = matrix.Data();
  for (int i = 0; i < 16; ++i)
    if (std::fabs(static_cast<double>(values[i])) < 0.001)
      values[i] = 0.0f;
}

bool ReadMatrix(BinaryReader& reader, Math::Matrix4x4& matrix, const char* what)
{
  if (!reader.ReadF32s(matrix.Data(), 16, what))
    return false;
  FlushTinyEntries(matrix);
  return true;
}

// True when following parents from some bone comes back to a bone already
// on the way (a loop would make the pose walk endless).  Linear: every bone
// is settled once.
bool ParentsFormLoop(const std::vector<uint32_t>& parents)
{
  enum : uint8_t
  {
    kOpen,
    kOnPath,
    kSettled
  };
  // Each parent must be kNoParent or a valid index, which ReadBones checks beforehand. With
  // parents 1, 2, 0 the walk from bone 0 passes 1 and 2 and meets 0 still on the path: a loop. A
  // bone that is its own parent is found the same way.
  std::vector<uint8_t> state(parents.size(), kOpen);
  std::vector<size_t> path;
  for (size_t start = 0; start < parents.size(); ++start)
  {
    path.clear();
    size_t bone = start;
    while (state[bone] != kSettled)
    {
      // Only the current walk leaves bones on the path.
      if (state[bone] == kOnPath)
        return true;
      state[bone] = kOnPath;
      path.push_back(bone);
      // Tested before the step to the parent, because kNoParent is not an index into `state`.
      if (parents[bone] == MeshFileReader::kNoParent)
        break;
      bone = parents[bone];
    }
    // The walk ended at a root or at a settled bone, so nothing on it leads into a loop and later
    // walks can stop here.
    for (size_t visited : path)
      state[visited] = kSettled;
  }
  return false;
}
}

// The reader starts out empty because the bytes exist only after the file has been read; it is
// replaced once they do.
MeshFileReader::MeshFileReader(const std::string& path) : m_Reader(nullptr, 0)
{
  Util::ReadFailure failure;
  if (!ReadWholeFile(path, m_Bytes, &failure))
  {
    Fail(Util::CannotRead("mesh file", path, failure));
    return;
  }
  m_Reader = BinaryReader(m_Bytes.data(), m_Bytes.size());
  m_FileName = path;
  ReadHeader();
}

MeshFileReader::MeshFileReader(const uint8_t* data, size_t size, const std::string& fileName)
  : m_Reader(data, size), m_FileName(fileName)
{
  ReadHeader();
}

void MeshFileReader::ReadHeader()
{
  char magic[3] = {0, 0, 0};
  if (!m_Reader.ReadBytes(magic, 3, "magic") || std::memcmp(magic, "VBM", 3) != 0)
  {
    Fail(m_FileName + ": not a mesh file (it does not start with \"VBM\")");
    return;
  }
  if (!m_Reader.ReadU8(m_Version, "version"))
  {
    FailFromReader();
    return;
  }
  // Valid means only that the magic matched and a version byte was there. No version number is
  // refused; ReadMesh picks the layout from it.
  m_Valid = true;
}

bool MeshFileReader::Fail(const std::string& message)
{
  // Later messages are often consequences of the first, such as "not a readable mesh file" after a
  // failed open, so the first one stands. Returning false lets callers fail and return in one
  // statement.
  if (m_Error.empty())
    m_Error = message;
  return false;
}

bool MeshFileReader::FailFromReader()
{
  return Fail(m_FileName + ": " + m_Reader.GetError());
}

bool MeshFileReader::ReadMesh(uint32_t& kind, std::vector<Vertex>& vertices,
                              std::vector<uint32_t>& indices)
{
  // Emptied before the first check, so the caller gets empty lists from a failed call, not old
  // data.
  vertices.clear();
  indices.clear();
  if (!m_Valid || m_Reader.Failed())
    return Fail(m_FileName + ": not a readable mesh file");
  // Skips the three magic bytes and the version byte, wherever the reader stood before.
  m_Reader.Seek(4);
  kind = 0;
  // Files below version 2 have no kind field, so their kind is reported as 0.
  if (m_Version >= 2 && !m_Reader.ReadU32(kind, "kind"))
    return FailFromReader();

  // Version 1 stores only the first kUnskinnedBytes bytes of each vertex; other versions store the
  // whole struct.
  const uint32_t vertexBytes = m_Version == 1 ? Vertex::kUnskinnedBytes : uint32_t(sizeof(Vertex));
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  if (!m_Reader.ReadU32(vertexCount, "vertex count") ||
      !m_Reader.ReadU32(indexCount, "index count"))
    return FailFromReader();
  // Both lists must fit in what is left before either is sized.
  const uint64_t needed = uint64_t(vertexCount) * vertexBytes + uint64_t(indexCount) * 4;
  // The sum is taken in 64 bits: in 32 bits an index count of 1073741824 times 4 would wrap to 0
  // and pass this test.
  if (needed > m_Reader.GetRemaining())
  {
    m_Reader.Fail("vertex count " + std::to_string(vertexCount) + " and index count " +
                  std::to_string(indexCount) + " need " + std::to_string(needed) + " bytes, " +
                  std::to_string(m_Reader.GetRemaining()) + " are left");
    return FailFromReader();
  }
  if (indexCount % 3 != 0)
  {
    m_Reader.Fail("index count " + std::to_string(indexCount) + " is not a multiple of 3");
    return FailFromReader();
  }
  // A model without vertices has nothing to put in its vertex buffer, and
  // the device refuses a buffer of no bytes.
  if (vertexCount == 0)
  {
    m_Reader.Fail("the mesh has no vertices");
    return FailFromReader();
  }
  // Models draw their triangles through the index list: without one (a
  // file whose writer left the indices out) the mesh would draw nothing.
  if (indexCount == 0)
  {
    m_Reader.Fail("the mesh has " + std::to_string(vertexCount) +
                  " vertices but no indices, so it would draw nothing");
    return FailFromReader();
  }

  const size_t vertexStart = m_Reader.GetOffset();
  std::vector<Vertex> readVertices(vertexCount);
  // Whole vertices are copied as one block, so the memory layout of Vertex is part of the file
  // format; reordering its fields changes what existing files mean.
  if (vertexBytes == sizeof(Vertex))
  {
    m_Reader.ReadBytes(readVertices.data(), size_t(vertexCount) * sizeof(Vertex), "vertices");
  }
  else
  {
    // Only the front of each vertex is overwritten; the fields behind it keep the values they got
    // when the vector was created.
    for (Vertex& vertex : readVertices)
      m_Reader.ReadBytes(&vertex, vertexBytes, "vertices");
  }
  std::vector<uint32_t> readIndices(indexCount);
  m_Reader.ReadBytes(readIndices.data(), size_t(indexCount) * 4, "indices");
  // One check for all the reads above, made before any of the data is examined.
  if (m_Reader.Failed())
    return FailFromReader();
  // Not-a-number or infinite positions spoil bounds, culling and ray tests.
  for (size_t i = 0; i < readVertices.size(); ++i)
  {
    const float* position = readVertices[i].position;
    if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2]))
    {
      // The failure names the byte where the vertex starts.
      m_Reader.Seek(vertexStart + i * vertexBytes);
      m_Reader.Fail("vertex " + std::to_string(i) + " has a position that is not a finite number");
      return FailFromReader();
    }
  }
  // Keeps later lookups through the index list inside the vertex list: with 8 vertices the highest
  // index accepted is 7.
  for (size_t i = 0; i < readIndices.size(); ++i)
  {
    if (readIndices[i] >= vertexCount)
    {
      m_Reader.Fail("index " + std::to_string(i) + " is " + std::to_string(readIndices[i]) +
                    " but there are only " + std::to_string(vertexCount) + " vertices");
      return FailFromReader();
    }
  }
  vertices = std::move(readVertices);
  indices = std::move(readIndices);
  return true;
}

bool MeshFileReader::ReadBones(std::vector<Bone>& bones)
{
  uint32_t boneCount = 0;
  if (!m_Reader.ReadU32(boneCount, "bone count") ||
      !m_Reader.CanHold(boneCount, kMinimumBoneBytes, "bone count"))
    return false;
  bones.resize(boneCount);
  // Parents are collected as indices first, because a bone may name a parent that comes later in
  // the file.
  std::vector<uint32_t> parents(boneCount, kNoParent);
  for (uint32_t i = 0; i < boneCount; ++i)
  {
    Bone& bone = bones[i];
    if (!m_Reader.ReadString(bone.m_Name, "bone name") ||
        !m_Reader.ReadU32(parents[i], "bone parent"))
      return false;
    // Has to come before ParentsFormLoop and the linking below, which both use the parent as an
    // index.
    if (parents[i] != kNoParent && parents[i] >= boneCount)
    {
      m_Reader.Fail("bone " + std::to_string(i) + " names parent " + std::to_string(parents[i]) +
                    " of " + std::to_string(boneCount) + " bones");
      return false;
    }
    if (!ReadMatrix(m_Reader, bone.m_InverseBindMatrix, "inverse bind matrix"))
      return false;
  }
  if (ParentsFormLoop(parents))
  {
    m_Reader.Fail("the bone parents form a loop");
    return false;
  }
  // The links are pointers into `bones`, so the vector must not be resized from here on. Moving
  // the vector keeps the addresses; copying it would leave the links pointing at the old elements.
  for (uint32_t i = 0; i < boneCount; ++i)
    if (parents[i] != kNoParent)
      bones[i].m_Parent = &bones[parents[i]];
  // Children in ascending index order.
  for (Bone& bone : bones)
    if (bone.m_Parent)
      bone.m_Parent->m_Children.push_back(&bone);
  return true;
}

bool MeshFileReader::ReadClips(std::vector<AnimationClip>& clips, size_t boneCount)
{
  uint32_t clipCount = 0;
  if (!m_Reader.ReadU32(clipCount, "clip count") ||
      !m_Reader.CanHold(clipCount, kMinimumClipBytes, "clip count"))
    return false;
  clips.resize(clipCount);
  for (AnimationClip& clip : clips)
  {
    uint32_t trackCount = 0;
    if (!m_Reader.ReadString(clip.name, "clip name") ||
        !m_Reader.ReadU32(trackCount, "track count") ||
        !m_Reader.CanHold(trackCount, kMinimumTrackBytes, "track count"))
      return false;
    clip.tracks.resize(trackCount);
    for (AnimationTrack& track : clip.tracks)
    {
      uint32_t keyCount = 0;
      if (!m_Reader.ReadU32(track.boneIndex, "track bone"))
        return false;
      // With no bones in the file, any track at all is refused here.
      if (track.boneIndex >= boneCount)
      {
        m_Reader.Fail("a track of clip \"" + clip.name + "\" names bone " +
                      std::to_string(track.boneIndex) + " of " + std::to_string(boneCount) +
                      " bones");
        return false;
      }
      if (!m_Reader.ReadU32(keyCount, "key count") ||
          !m_Reader.CanHold(keyCount, KeyRecord::kMinimumBytes, "key count"))
        return false;
      // Newly made keys hold the Keyframe defaults, which is what KeyRecord::Read expects for the
      // parts a record leaves out.
      track.keys.resize(keyCount);
      for (Keyframe& key : track.keys)
        if (!KeyRecord::Read(m_Reader, key))
          return false;
    }
  }
  return true;
}

bool MeshFileReader::ReadSkeleton(Skeleton& skeleton)
{
  // There is no seek here: the root transform is read from the current position, directly after
  // the indices.
  if (!m_Valid || m_Reader.Failed())
    return Fail(m_FileName + ": not a readable mesh file");
  Skeleton read;
  // Bones come before clips both in the file and because ReadClips checks its tracks against their
  // number. The helpers record failures in the reader alone, and FailFromReader turns them into
  // the error text.
  if (!ReadMatrix(m_Reader, read.m_RootTransform, "root transform") || !ReadBones(read.m_Bones) ||
      !ReadClips(read.m_Clips, read.m_Bones.size()))
    return FailFromReader();
  // The bind pose; a file without clips keeps every bone at its defaults.
  if (!read.m_Clips.empty())
    read.PoseBindPose();
  skeleton = std::move(read);
  return true;
}

bool MeshFileReader::Read(const uint8_t* data, size_t size, const std::string& fileName,
                          MeshFileContents& contents, std::string& error)
{
  // Reset at once, so after a failure the caller holds default contents.
  contents = MeshFileContents();
  MeshFileReader reader(data, size, fileName);
  MeshFileContents read;
  bool ok = reader.IsValid() && reader.ReadMesh(read.kind, read.vertices, read.indices);
  // For any other kind the skeleton stays at its default and bytes after the indices are not
  // looked at.
  if (ok && read.kind == kSkinned)
    ok = reader.ReadSkeleton(read.skeleton);
  if (!ok)
  {
    // `error` is written only on failure; after a success it still holds what the caller passed
    // in.
    error = reader.GetError();
    return false;
  }
  read.version = reader.GetVersion();
  contents = std::move(read);
  return true;
}
}
