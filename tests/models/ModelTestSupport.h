#pragma once
// Shared helpers of the model tests: fixture paths, a log captured into a
// file, and a small skinned mesh built in code.
#include "graphics/ModelFileWriter.h"
#include "support/TestFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ModelTest
{
std::string FixturePath(const std::string& name);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::string& path);

// Opens the log into a temporary file for the life of the object.
class CapturedLog
{
public:
  CapturedLog();
  ~CapturedLog();
  std::string Text() const;

private:
  TestSupport::TemporaryFolder m_Folder{"eh-models"};
};

// Overwrites the little-endian u32 at the offset.
void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// A skinned mesh of one triangle with bones Root, Arm (child of Root) and
// Hand (child of Arm) and one clip "Wave" with a track per bone (two keys
// each).
Graphics::ModelFileWriter::MeshDescription SkinnedMesh();
// Offsets in the bytes of a skinned mesh description: of the bone count and
// of the clip count.
size_t BoneCountOffset(const Graphics::ModelFileWriter::MeshDescription& mesh);
size_t ClipCountOffset(const Graphics::ModelFileWriter::MeshDescription& mesh);
}
