// The mesh file reader: the fixtures of the format, the skeleton section and
// the bind pose, and a table of corrupt files that load nothing.
#include "ModelTestSupport.h"

#include "graphics/MeshFileReader.h"
#include "graphics/ModelManager.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace ModelTest;
using Graphics::MeshFileContents;
using Graphics::MeshFileReader;
using Graphics::ModelFileWriter::MeshBytes;
using Graphics::ModelFileWriter::MeshDescription;

namespace
{
// The bytes come from memory, so a test can patch or cut them first; "mesh.vbm" merely serves as
// the name for error messages.
bool ReadMesh(const std::vector<uint8_t>& bytes, MeshFileContents& contents, std::string& error)
{
  return MeshFileReader::Read(bytes.data(), bytes.size(), "mesh.vbm", contents, error);
}

// Compares without a tolerance: the coordinates checked with it are 0 and 1, which a float holds
// exactly and the reader has to hand over unchanged.
void ExpectPosition(const Vertex& vertex, float x, float y, float z)
{
  EXPECT_EQ(vertex.position[0], x);
  EXPECT_EQ(vertex.position[1], y);
  EXPECT_EQ(vertex.position[2], z);
}

// Treats the input as a point, so translation counts. Passing the origin therefore yields the
// place of a bone itself, and passing a point on an axis shows its turn and scale.
Math::Point3D Transform(const Math::Matrix4x4& matrix, float x, float y, float z)
{
  return Math::MatrixTransformPoint(matrix, Math::Point3D(x, y, z));
}

// A tolerance is needed here because the quarter turn is stored as the rounded 0.7071068, so
// rotated points miss whole numbers by a little.
void ExpectPoint(const Math::Point3D& point, float x, float y, float z)
{
  EXPECT_NEAR(point.x, x, 1e-5f);
  EXPECT_NEAR(point.y, y, 1e-5f);
  EXPECT_NEAR(point.z, z, 1e-5f);
}
}

TEST(MeshFile, VersionOneAndTwoFixturesHoldTheSameTriangle)
{
  for (const char* name : {"triangle_v1.vbm", "triangle_v2.vbm"})
  {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadBytes(FixturePath(name));
    MeshFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadMesh(bytes, contents, error)) << error;
    EXPECT_EQ(contents.kind, 0u);
    ASSERT_EQ(contents.vertices.size(), 3u);
    EXPECT_EQ(contents.indices, (std::vector<uint32_t>{0, 1, 2}));
    ExpectPosition(contents.vertices[1], 0, 1, 0);
    EXPECT_EQ(contents.vertices[2].uv[0], 1.0f);
    EXPECT_EQ(contents.vertices[0].normal[2], -1.0f);
    EXPECT_EQ(contents.vertices[0].tangent[0], 1.0f);
    EXPECT_FALSE(contents.skeleton.HasBones());
  }
  // The sizes pin the two layouts. Version 1: a 12-byte header, 3 vertices of 44 bytes and 3
  // indices of 4 make 12 + 132 + 12 = 156. Version 2: a 16-byte header and vertices of 72 bytes
  // make 16 + 216 + 12 = 244.
  EXPECT_EQ(ReadBytes(FixturePath("triangle_v1.vbm")).size(), 156u);
  EXPECT_EQ(ReadBytes(FixturePath("triangle_v2.vbm")).size(), 244u);

  // Version 1 has no skin data: it reads as zeros; version 2 keeps it verbatim.
  MeshFileContents v1, v2;
  std::string error;
  ASSERT_TRUE(ReadMesh(ReadBytes(FixturePath("triangle_v1.vbm")), v1, error));
  ASSERT_TRUE(ReadMesh(ReadBytes(FixturePath("triangle_v2.vbm")), v2, error));
  EXPECT_EQ(v1.version, 1);
  EXPECT_EQ(v2.version, 2);
  // The fixture's last vertex carries 1, 2, 3 and so on as skin values, so a shifted or swapped
  // value would show. They fill the 28 bytes by which a 72-byte vertex exceeds a 44-byte one.
  for (uint32_t i = 0; i < Vertex::kSkinValues; ++i)
  {
    EXPECT_EQ(v1.vertices[2].skin[i], 0u);
    EXPECT_EQ(v2.vertices[2].skin[i], i + 1);
  }
}

TEST(MeshFile, StaticKindIgnoresBytesAfterTheIndicesAndOtherKindsAreStatic)
{
  // Only kind 1 brings a skeleton section. The largest 32-bit value is tried too, since an unknown
  // kind must be accepted and reported back unchanged.
  for (uint32_t kind : {0u, 2u, 0xFFFFFFFFu})
  {
    std::vector<uint8_t> bytes = ReadBytes(FixturePath("triangle_v2.vbm"));
    PatchU32(bytes, 4, kind);
    // Five bytes are too few for the 64 bytes of a root transform, so a reader that took them for
    // a skeleton section would fail here.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    MeshFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadMesh(bytes, contents, error)) << kind << ": " << error;
    EXPECT_EQ(contents.kind, kind);
    EXPECT_TRUE(contents.skeleton.m_Bones.empty());
    EXPECT_EQ(contents.vertices.size(), 3u);
  }
}

TEST(MeshFile, SkeletonSectionBonesChildrenTinyEntriesClipsAndKeyDefaults)
{
  MeshFileContents contents;
  std::string error;
  ASSERT_TRUE(ReadMesh(ReadBytes(FixturePath("skinned.vbm")), contents, error)) << error;
  ASSERT_EQ(contents.kind, 1u);
  const Skeleton& skeleton = contents.skeleton;
  ASSERT_EQ(skeleton.m_Bones.size(), 3u);
  const Bone& root = skeleton.m_Bones[0];
  const Bone& spine = skeleton.m_Bones[1];
  const Bone& tip = skeleton.m_Bones[2];
  EXPECT_EQ(root.m_Name, "Root");
  EXPECT_EQ(tip.m_Name, "Tip");
  EXPECT_EQ(root.m_Parent, nullptr);
  // Parents are compared by address, so the pointers must lead to the elements of this very vector
  // and not to copies made while reading.
  EXPECT_EQ(spine.m_Parent, &root);
  EXPECT_EQ(tip.m_Parent, &spine);
  // The skeleton is seen as const here while the child list holds plain Bone pointers; the cast
  // only makes the two types comparable and nothing is written through it.
  EXPECT_EQ(root.m_Children, (std::vector<Bone*>{const_cast<Bone*>(&spine)}));
  EXPECT_EQ(spine.m_Children, (std::vector<Bone*>{const_cast<Bone*>(&tip)}));

  // Entries of magnitude below 0.001 are stored as exactly 0, of both signs;
  // 0.001 itself stays.
  EXPECT_EQ(skeleton.m_RootTransform.m[0][1], 0.0f);
  EXPECT_EQ(skeleton.m_RootTransform.m[1][0], 0.0f);
  // Translation sits in the last row of a matrix, so this entry is the lift by 2 along y that the
  // bind pose test relies on.
  EXPECT_EQ(skeleton.m_RootTransform.m[3][1], 2.0f);
  EXPECT_EQ(spine.m_InverseBindMatrix.m[2][3], 0.001f);
  EXPECT_EQ(spine.m_InverseBindMatrix.m[3][1], -1.0f);

  ASSERT_EQ(skeleton.m_Clips.size(), 2u);
  const AnimationClip& bend = skeleton.m_Clips[0];
  EXPECT_EQ(bend.name, "Bend");
  ASSERT_EQ(bend.tracks.size(), 2u);
  EXPECT_EQ(bend.tracks[0].boneIndex, 1u);
  // Flags 5: translation and rotation; the scale keeps its default.
  const Keyframe& first = bend.tracks[0].keys[0];
  EXPECT_EQ(first.translation, Math::Point3D(0, 1, 0));
  EXPECT_EQ(first.scale, Math::Vector3D(1, 1, 1));
  // The sine of 45 degrees, the z part of a quaternion that turns by 90 degrees about z.
  EXPECT_EQ(first.rotation.z, 0.7071068f);
  // A key with translation only keeps the identity rotation.
  const Keyframe& second = bend.tracks[0].keys[1];
  EXPECT_EQ(second.time, 1.0f);
  EXPECT_EQ(second.rotation.w, 1.0f);
  EXPECT_EQ(second.rotation.z, 0.0f);
}

TEST(MeshFile, BindPoseTakesTheFirstKeysOfTheFirstClipDownFromTheRootTransform)
{
  MeshFileContents contents;
  std::string error;
  ASSERT_TRUE(ReadMesh(ReadBytes(FixturePath("skinned.vbm")), contents, error)) << error;
  const Skeleton& skeleton = contents.skeleton;
  const Bone& root = skeleton.m_Bones[0];
  const Bone& spine = skeleton.m_Bones[1];
  const Bone& tip = skeleton.m_Bones[2];

  // Root has no track in the first clip: its defaults under the root
  // transform, which lifts by 2.
  EXPECT_EQ(root.m_Position, Math::Point3D(0, 0, 0));
  ExpectPoint(Transform(root.m_GlobalMatrix, 0, 0, 0), 0, 2, 0);
  // Spine: a quarter turn about z, one up from Root.
  ExpectPoint(Transform(spine.m_GlobalMatrix, 0, 0, 0), 0, 3, 0);
  // The turn carries (1, 0, 0) to (0, 1, 0), and Spine's place at height 3 lifts that to 4.
  // Without the rotation the result would be (1, 3, 0).
  ExpectPoint(Transform(spine.m_GlobalMatrix, 1, 0, 0), 0, 4, 0);
  // Tip: scaled by 2 and moved along Spine's x, which the turn points up;
  // the second clip ("Wave", translation 5 5 5) plays no part.
  EXPECT_EQ(tip.m_Position, Math::Point3D(1, 0, 0));
  EXPECT_EQ(tip.m_Scale, Math::Vector3D(2, 2, 2));
  // Tip's translation (1, 0, 0) is measured in Spine's space, so it becomes one step up from 3 and
  // not a step sideways.
  ExpectPoint(Transform(tip.m_GlobalMatrix, 0, 0, 0), 0, 4, 0);
  // Scale comes first, then translation, then the parent: 0.5 becomes 1, moves on to 2, is turned
  // to point up and added to Spine's height of 3, giving 5.
  ExpectPoint(Transform(tip.m_GlobalMatrix, 0.5f, 0, 0), 0, 5, 0);
  // The turn is inherited from Spine. Sine and cosine of 45 degrees are equal, hence the same
  // number for z and w.
  EXPECT_NEAR(tip.m_GlobalRotation.z, 0.7071068f, 1e-6f);
  EXPECT_NEAR(tip.m_GlobalRotation.w, 0.7071068f, 1e-6f);
}

TEST(MeshFile, SkinnedFileWithoutClipsKeepsDefaultBonesAndIdentityMatrices)
{
  MeshDescription mesh = SkinnedMesh();
  // The skeleton section stays, with its bones and a clip count of zero, so the file is valid;
  // there are just no first keys to build a pose from.
  mesh.clips.clear();
  const std::vector<uint8_t> bytes = MeshBytes(mesh);
  MeshFileContents contents;
  std::string error;
  ASSERT_TRUE(ReadMesh(bytes, contents, error)) << error;
  for (const Bone& bone : contents.skeleton.m_Bones)
  {
    EXPECT_EQ(bone.m_Position, Math::Point3D());
    // Compared entry by entry and exactly, since a default matrix that was never multiplied
    // carries no rounding.
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(bone.m_GlobalMatrix.Data()[i], Math::Matrix4x4().Data()[i]);
  }
}

// Every file here is malformed: the read fails with a message naming the
// file, the manager registers nothing and crashes nothing (the suite also
// runs under AddressSanitizer).
TEST(MeshFile, CorruptFilesLoadNothing)
{
  const MeshDescription skinned = SkinnedMesh();
  const std::vector<uint8_t> good = MeshBytes(skinned);
  // Both offsets are worked out from the same description that produced the good bytes, so the
  // patches below follow along if the sample mesh changes, except for the length of the clip name.
  const size_t bones = BoneCountOffset(skinned);
  const size_t clips = ClipCountOffset(skinned);
  // Offsets within the first clip: its name ("Wave"), the track count, then
  // the first track's bone index and key count.
  const size_t trackCount = clips + 4 + 4 + 4;
  // The steps before this one pass the clip count, the length of the name and its four letters, 4
  // bytes each. A first clip with a name of another length would shift all three offsets.
  const size_t firstTrackBone = trackCount + 4;
  const size_t firstKeyCount = firstTrackBone + 4;

  struct Case
  {
    const char* name;
    // Changes a fresh copy of the good file in place, or replaces it altogether.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* expected;
  };
  // Offset and value are captured by value because the returned function runs later, when this
  // call and its arguments are gone.
  auto patch = [](size_t offset, uint32_t value) {
    return [offset, value](std::vector<uint8_t>& bytes) { PatchU32(bytes, offset, value); };
  };
  auto truncate = [](size_t size) {
    return [size](std::vector<uint8_t>& bytes) { bytes.resize(size); };
  };
  // For damage that shifts later bytes or needs a well-formed file around it: the sample is
  // described anew, changed and written again, and the good bytes passed in are dropped.
  auto described = [](std::function<void(MeshDescription&)> change) {
    return [change](std::vector<uint8_t>& bytes) {
      MeshDescription mesh = SkinnedMesh();
      change(mesh);
      bytes = MeshBytes(mesh);
    };
  };
  // Expected texts hold numbers where the layout fixes them. Cut to 100 bytes, a file has 84 left
  // after its 16-byte header but needs 3 * 72 + 3 * 4 = 228. Vertices 1 and 2 start at 16 + 72 =
  // 88 and 16 + 144 = 160. Bone indices run from 0 to 2, so 3 is the first one out of range.
  const Case cases[] = {
    {"empty file", truncate(0), "VBM"},
    {"truncated magic", truncate(2), "VBM"},
    {"no version byte", truncate(3), "version"},
    {"wrong magic", [](std::vector<uint8_t>& b) { b[1] = 'X'; }, "VBM"},
    {"truncated kind", truncate(6), "kind"},
    {"truncated counts", truncate(14), "index count"},
    {"huge vertex count", patch(8, 0xFFFFFFFFu), "vertex count 4294967295"},
    {"huge index count", patch(12, 0x40000000u), "index count 1073741824"},
    {"index count not a multiple of 3", patch(12, 2), "multiple of 3"},
    {"truncated vertices", truncate(100), "need 228 bytes, 84 are left"},
    {"index out of range", described([](MeshDescription& m) { m.indices[2] = 3; }),
     "only 3 vertices"},
    // A mesh without vertices once passed and stopped the start when its
    // vertex buffer (of no bytes) could not be made.
    {"no vertices and no indices", described([](MeshDescription& m) {
       m.vertices.clear();
       m.indices.clear();
     }),
     "the mesh has no vertices at byte 16"},
    // A mesh with vertices but no indices loaded without a word and drew nothing.
    {"vertices but no indices", described([](MeshDescription& m) { m.indices.clear(); }),
     "the mesh has 3 vertices but no indices, so it would draw nothing at byte 16"},
    {"not-a-number position",
     described([](MeshDescription& m) { m.vertices[1].position[1] = std::nanf(""); }),
     "vertex 1 has a position that is not a finite number at byte 88"},
    {"infinite position",
     described([](MeshDescription& m) { m.vertices[2].position[0] = -HUGE_VALF; }),
     "vertex 2 has a position that is not a finite number at byte 160"},
    {"infinite position of a 44-byte vertex", described([](MeshDescription& m) {
       // Version 1 has the shorter header and vertex, so vertex 1 starts at 12 + 44 = 56 and not
       // at 88.
       m.version = 1;
       m.vertices[1].position[2] = HUGE_VALF;
     }),
     "vertex 1 has a position that is not a finite number at byte 56"},
    {"truncated root transform", truncate(bones - 10), "root transform"},
    {"huge bone count", patch(bones, 0x10000000u), "bone count"},
    {"parent past the bones", described([](MeshDescription& m) { m.bones[1].parent = 3; }),
     "parent 3"},
    {"bone its own parent", described([](MeshDescription& m) { m.bones[2].parent = 2; }), "loop"},
    {"parents in a loop", described([](MeshDescription& m) {
       // Each parent index is in range here, so a range check alone lets it pass; the loop shows
       // only when the parents are followed upwards.
       m.bones[0].parent = 2;
       m.bones[1].parent = 0;
     }),
     "loop"},
    {"huge clip count", patch(clips, 0xFFFFFFF0u), "clip count"},
    {"huge track count", patch(trackCount, 0x7FFFFFFFu), "track count"},
    {"track bone past the bones", patch(firstTrackBone, 3), "names bone 3"},
    {"huge key count", patch(firstKeyCount, 0x20000000u), "key count"},
    {"truncated clip", truncate(good.size() - 5), "the file ends"},
    {"truncated key part", truncate(good.size() - 1), "key"},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    MeshFileContents contents;
    std::string error;
    EXPECT_FALSE(MeshFileReader::Read(bytes.data(), bytes.size(), "Broken.vbm", contents, error));
    EXPECT_NE(error.find("Broken.vbm"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // Has to hold for late failures too: a file cut in its last clip has good vertices and bones
    // before the cut, and none of them may reach the caller.
    EXPECT_TRUE(contents.vertices.empty());
    EXPECT_TRUE(contents.skeleton.m_Bones.empty());

    // Made before the manager, so that whatever loading reports is captured.
    CapturedLog log;
    Graphics::ModelManager manager;
    // A folder that does not exist leaves just the built-in shapes, which makes the counts below
    // independent of any files.
    manager.LoadModels("/nonexistent-models-folder/");
    const uint32_t id = manager.GetNextId();
    EXPECT_EQ(manager.LoadMesh("broken", bytes.data(), bytes.size(), "Models/Broken.vbm"), nullptr);
    // Must come before GetModel below, which maps an unknown name to the default box; FindModel
    // reports the name as unknown without registering it.
    EXPECT_EQ(manager.FindModel("broken"), nullptr);
    // The full screen quad, the sphere and the skybox; the default box is not in this list.
    EXPECT_EQ(manager.GetModels().size(), 3u);
    EXPECT_EQ(manager.GetNextId(), id + 1) << "the failed file still uses up its id";
    EXPECT_NE(log.Text().find("Models/Broken.vbm"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("the built-in box stands in for the model \"broken\""),
              std::string::npos)
      << log.Text();
    // Asked for with a capital letter, as names are matched whatever their case.
    EXPECT_EQ(manager.GetModel("Broken"), manager.GetModel("box"));
  }
}

// No prefix of a skinned file is itself a valid file, because the clip data run to the very last
// byte. A static mesh differs: bytes missing after its indices would not matter.
TEST(MeshFile, EveryCutOfASkinnedFileFailsCleanly)
{
  const std::vector<uint8_t> good = MeshBytes(SkinnedMesh());
  for (size_t size = 0; size < good.size(); ++size)
  {
    // A copy of exactly that size, so a read past it is caught by the
    // sanitizer builds.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    MeshFileContents contents;
    std::string error;
    EXPECT_FALSE(MeshFileReader::Read(cut.data(), cut.size(), "cut.vbm", contents, error)) << size;
  }
  // The uncut bytes must load, which shows that the failures above come from the cuts and not from
  // the sample.
  MeshFileContents contents;
  std::string error;
  EXPECT_TRUE(MeshFileReader::Read(good.data(), good.size(), "whole.vbm", contents, error))
    << error;
}

TEST(MeshFile, ReaderFromAPathReportsAMissingFile)
{
  MeshFileReader reader("/nonexistent/Missing.vbm");
  EXPECT_FALSE(reader.IsValid());
  // The outputs start out filled, so the check for empty vertices shows that a failed read clears
  // what the caller passed in.
  uint32_t kind = 7;
  std::vector<Vertex> vertices(2);
  std::vector<uint32_t> indices(3);
  EXPECT_FALSE(reader.ReadMesh(kind, vertices, indices));
  EXPECT_TRUE(vertices.empty());
  EXPECT_NE(reader.GetError().find("Missing.vbm"), std::string::npos);

  MeshFileReader fixture(FixturePath("triangle_v2.vbm"));
  ASSERT_TRUE(fixture.IsValid());
  EXPECT_EQ(fixture.GetVersion(), 2);
  ASSERT_TRUE(fixture.ReadMesh(kind, vertices, indices));
  EXPECT_EQ(vertices.size(), 3u);
}

// Saving goes through a temporary file beside the target: the old file stays
// whole until the new one is complete, a failed save names the file and
// leaves nothing behind, and a file behind a link is replaced, not the link.
TEST(MeshFile, SavingReplacesTheFileWholeOrNotAtAll)
{
  namespace fs = std::filesystem;
  const TestSupport::TemporaryFolder scratch("eh-meshsave");
  // A reference into the scratch object, which therefore has to live as long as the paths are
  // used.
  const std::string& folder = scratch.Path();
  const std::string path = folder + "/Box.vbm";
  TestSupport::WriteFile(path, "old");
  // SaveFile takes bytes as they are and does not ask for a valid mesh; the link case below saves
  // just three.
  const std::vector<uint8_t> bytes = MeshBytes(SkinnedMesh());
  std::string error;
  ASSERT_TRUE(Graphics::ModelFileWriter::SaveFile(path, bytes, error)) << error;
  EXPECT_EQ(ReadBytes(path), bytes);

  // A folder in the target's place: the rename fails.
  fs::create_directories(folder + "/Taken.vbm/inside");
  EXPECT_FALSE(Graphics::ModelFileWriter::SaveFile(folder + "/Taken.vbm", bytes, error));
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // message begins with the path.
  EXPECT_EQ(error.rfind(folder + "/Taken.vbm: cannot replace the file", 0), 0u) << error;
  // Here the parent folder is missing, so the failure comes earlier than a rename: there is
  // nowhere to write the new file. The folder is not created either, as the final listing shows.
  EXPECT_FALSE(Graphics::ModelFileWriter::SaveFile(folder + "/Missing/Box.vbm", bytes, error));
  EXPECT_EQ(error.rfind(folder + "/Missing/Box.vbm: cannot write", 0), 0u) << error;

  // The link's target is relative, so it is resolved from the folder of the link and not from the
  // working directory. A plain rename onto the link's path would replace the link and leave
  // Box.vbm unchanged.
  fs::create_symlink("Box.vbm", folder + "/Link.vbm");
  ASSERT_TRUE(Graphics::ModelFileWriter::SaveFile(folder + "/Link.vbm", {1, 2, 3}, error)) << error;
  EXPECT_TRUE(fs::is_symlink(folder + "/Link.vbm"));
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));

  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order. The exact list then proves that neither the successful
  // saves nor the failed ones left a temporary file; the iteration does not descend, so the folder
  // inside Taken.vbm is not listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Box.vbm", "Link.vbm", "Taken.vbm"}));
}
