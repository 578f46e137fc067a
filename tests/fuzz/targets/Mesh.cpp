// Mesh files ("vbm"): header, vertices, indices and, for skinned meshes, the
// skeleton with its bones and clips.
#include "fuzz/FuzzTarget.h"

#include "graphics/MeshFileReader.h"

EH_FUZZ_TARGET(mesh)
{
  Fuzz::Setup();
  Graphics::MeshFileContents contents;
  std::string error;
  const bool read = Graphics::MeshFileReader::Read(data, size, "Fuzzed.vbm", contents, error);
  FUZZ_CHECK(read || !error.empty(), "a failed mesh gave no reason");
  if (!read)
    return;
  // Every index names a vertex.
  for (const std::uint32_t index : contents.indices)
    FUZZ_CHECK(index < contents.vertices.size(), "an index beyond the vertices was accepted");
}
