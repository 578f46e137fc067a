/*
 * Turns descriptions of meshes and animations into the bytes of their files and puts such bytes on
 * disk. MeshBytes and AnimationBytes each run a ByteWriter over a local vector and share its Clips
 * method, which differs between them only in how a track names its bone. Values go out in the
 * order a reader must take them, with counts before their items and no padding. Indices, parents
 * and flags are written as given, without checks. SaveFile is separate and takes finished bytes.
 */
#include "graphics/ModelFileWriter.h"

#include "core/FileProtection.h"
#include "core/TextFile.h"
#include "graphics/KeyRecord.h"

#include <cstring>
#include <system_error>

namespace Graphics
{
namespace ModelFileWriter
{
namespace
{
// Appends to a vector it only refers to, so that vector must outlive the writer.
class ByteWriter
{
public:
  explicit ByteWriter(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

  void U8(uint8_t value) { m_Bytes.push_back(value); }
  void U32(uint32_t value)
  {
    // The lowest byte goes first whatever the machine's own byte order: 0x01020304 becomes 04 03
    // 02 01.
    for (int shift = 0; shift < 32; shift += 8)
      m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  void F32(float value)
  {
    // Copying the bits keeps the exact float, and going through U32 fixes the byte order: 1.0 is
    // 0x3F800000 and is stored as 00 00 80 3F.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    U32(bits);
  }
  void F32s(const float* values, size_t count)
  {
    for (size_t i = 0; i < count; ++i)
      F32(values[i]);
  }
  void Count(size_t count) { U32(static_cast<uint32_t>(count)); }
  // The length stands in for a terminator: "leg" takes 7 bytes, 4 for the length and 3 for the
  // text.
  void String(const std::string& text)
  {
    Count(text.size());
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
  }
  void Matrix(const Math::Matrix4x4& matrix) { F32s(matrix.Data(), 16); }

  // Flags and time are stored in every record; the flags then tell a reader which parts follow, in
  // the fixed order translation, scale, rotation. With flags 5 (translation and rotation) a record
  // takes 4 + 4 + 12 + 16 = 36 bytes.
  void Key(const KeyRecordData& record)
  {
    const uint32_t flags = record.flags;
    U32(flags);
    F32(record.key.time);
    const Keyframe& key = record.key;
    if (flags & KeyRecord::kTranslation)
    {
      F32(key.translation.x);
      F32(key.translation.y);
      F32(key.translation.z);
    }
    if (flags & KeyRecord::kScale)
    {
      F32(key.scale.x);
      F32(key.scale.y);
      F32(key.scale.z);
    }
    if (flags & KeyRecord::kRotation)
    {
      F32(key.rotation.x);
      F32(key.rotation.y);
      F32(key.rotation.z);
      F32(key.rotation.w);
    }
  }

  void Clips(const std::vector<ClipRecordData>& clips, bool byName)
  {
    Count(clips.size());
    for (const ClipRecordData& clip : clips)
    {
      String(clip.name);
      Count(clip.tracks.size());
      for (const TrackRecordData& track : clip.tracks)
      {
        // An animation file carries no bone list that an index could refer to, so its tracks store
        // the bone's name.
        if (byName)
          String(track.boneName);
        else
          U32(track.boneIndex);
        Count(track.keys.size());
        for (const KeyRecordData& key : track.keys)
          Key(key);
      }
    }
  }

private:
  std::vector<uint8_t>& m_Bytes;
};
}

std::vector<uint8_t> MeshBytes(const MeshDescription& mesh)
{
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  out.U8('V');
  out.U8('B');
  out.U8('M');
  out.U8(mesh.version);
  // This test and the vertex test below differ for version 0, which gets no kind but whole
  // vertices. A version 2 static mesh of 3 vertices and 3 indices takes 4 + 4 + 8 + 216 + 12 = 244
  // bytes.
  if (mesh.version >= 2)
    out.U32(mesh.kind);
  out.Count(mesh.vertices.size());
  out.Count(mesh.indices.size());
  for (const Vertex& vertex : mesh.vertices)
  {
    out.F32s(vertex.position, 3);
    out.F32s(vertex.normal, 3);
    out.F32s(vertex.tangent, 3);
    out.F32s(vertex.uv, 2);
    if (mesh.version != 1)
      for (uint32_t value : vertex.skin)
        out.U32(value);
  }
  for (uint32_t index : mesh.indices)
    out.U32(index);
  // The version is tested too, because without a stored kind a reader could not know that a
  // skeleton follows.
  if (mesh.version >= 2 && mesh.kind == 1)
  {
    out.Matrix(mesh.rootTransform);
    out.Count(mesh.bones.size());
    for (const BoneRecordData& bone : mesh.bones)
    {
      out.String(bone.name);
      out.U32(bone.parent);
      out.Matrix(bone.inverseBindMatrix);
    }
    out.Clips(mesh.clips, false);
  }
  return bytes;
}

std::vector<uint8_t> AnimationBytes(const AnimationDescription& animation)
{
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  // There is no signature or version in front: the file starts with the clip count, so no clips
  // give four zero bytes.
  out.Clips(animation.clips, true);
  return bytes;
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
  Util::AtomicFileWriter writer(path);
  if (writer.IsOpen())
    writer.Stream().write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
  // A folder, a named pipe or a device in the file's place, and a read-only
  // file, are refused before anything is written.
  if (Util::IsNotRegularFile(writer.Error()) || writer.Error() == std::errc::is_a_directory ||
      Util::IsReadOnlyRefusal(writer.Error()))
  {
    error = path + ": cannot replace the file (" + writer.Error().message() + ")";
    return false;
  }
  // The stream buffers, so a full disk may show only at the flush. It has to come before Commit,
  // or a cut-off file could replace a good one.
  if (!writer.IsOpen() || !writer.Stream().flush())
  {
    const std::string& temporary = writer.TemporaryPath();
    error = path + ": cannot write " +
            (temporary.empty() ? std::string("a temporary file beside it") : temporary);
    return false;
  }
  if (!writer.Commit())
  {
    error = path + ": cannot replace the file (" + writer.Error().message() + ")";
    return false;
  }
  return true;
}
}
}
