// Mesh files ("vbm"): header, vertices, indices and, for skinned meshes, the
// skeleton with its bones and clips.  A mesh that reads is also loaded
// through the model manager, posed and ray-tested.
#include "fuzz/FuzzTarget.h"

#include "graphics/MeshFileReader.h"
#include "graphics/ModelManager.h"

#include <cmath>
#include <functional>

namespace
{
bool InList(const Bone* bone, const std::vector<Bone>& bones)
{
  return !bones.empty() && !std::less<const Bone*>()(bone, bones.data()) &&
         std::less<const Bone*>()(bone, bones.data() + bones.size());
}

// Parents and children point into the list and agree with each other.
void CheckLinks(const std::vector<Bone>& bones)
{
  for (const Bone& bone : bones)
  {
    FUZZ_CHECK(!bone.m_Parent || InList(bone.m_Parent, bones), "a parent outside the bone list");
    for (const Bone* child : bone.m_Children)
    {
      FUZZ_CHECK(InList(child, bones), "a child outside the bone list");
      FUZZ_CHECK(child->m_Parent == &bone, "a child that names another parent");
    }
  }
}
}

EH_FUZZ_TARGET(mesh)
{
  Fuzz::Setup();
  Graphics::MeshFileContents contents;
  std::string error;
  const bool read = Graphics::MeshFileReader::Read(data, size, "Fuzzed.vbm", contents, error);
  FUZZ_CHECK(read || !error.empty(), "a failed mesh gave no reason");
  if (!read)
    return;
  // A model has vertices for its buffer, at finite positions.
  FUZZ_CHECK(!contents.vertices.empty(), "a mesh without vertices was accepted");
  for (const Vertex& vertex : contents.vertices)
    FUZZ_CHECK(std::isfinite(vertex.position[0]) && std::isfinite(vertex.position[1]) &&
                 std::isfinite(vertex.position[2]),
               "a position that is not a finite number was accepted");
  // Every index names a vertex, in whole triangles.
  FUZZ_CHECK(contents.indices.size() % 3 == 0,
             "an index count that is no multiple of 3 was accepted");
  for (const std::uint32_t index : contents.indices)
    FUZZ_CHECK(index < contents.vertices.size(), "an index beyond the vertices was accepted");

  Skeleton& skeleton = contents.skeleton;
  CheckLinks(skeleton.m_Bones);
  for (const AnimationClip& clip : skeleton.m_Clips)
    for (const AnimationTrack& track : clip.tracks)
      FUZZ_CHECK(track.boneIndex < skeleton.m_Bones.size(),
                 "a track of a bone the skeleton lacks was accepted");
  // Posing ends (no loop in the hierarchy) and a copy links its own bones.
  skeleton.PoseBindPose();
  const Skeleton copy = skeleton;
  CheckLinks(copy.m_Bones);

  // The manager registers what the reader accepts, and its ray test reads
  // only the model's own vertices.
  Graphics::ModelManager manager;
  Graphics::Model* model = manager.LoadMesh("Fuzzed", data, size, "Fuzzed.vbm");
  FUZZ_CHECK(model && manager.FindModel("fuzzed") == model, "a mesh that reads did not load");
  float distance = 0.0f;
  model->RayIntersect(distance, Math::Point3D(0.25f, 10.0f, 0.25f),
                      Math::Vector3D(0.0f, -1.0f, 0.0f));
}
