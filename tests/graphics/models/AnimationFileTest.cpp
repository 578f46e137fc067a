// Animation files: the 59-byte fixture, key records, sets by lower-cased
// name, and damaged files that register nothing.
#include "ModelTestSupport.h"

#include "graphics/AnimationSet.h"
#include "graphics/ModelManager.h"

#include <gtest/gtest.h>

using namespace ModelTest;
using Graphics::ModelFileWriter::AnimationBytes;
using Graphics::ModelFileWriter::AnimationDescription;

// Reads the smallest useful file and checks both kinds of key in it: one that carries a rotation
// and one that carries nothing but its time.
TEST(AnimationFile, FixtureOfOneClipOneTrackTwoKeys)
{
  const std::vector<uint8_t> bytes = ReadBytes(FixturePath("idle.vba"));
  // The offsets patched by the other tests rest on this size: 27 bytes up to and including the key
  // count, 24 for the first key with its rotation, and 8 for the second.
  ASSERT_EQ(bytes.size(), 59u);
  GlobalAnimationSet set;
  std::string error;
  ASSERT_TRUE(GlobalAnimationSet::Read(bytes.data(), bytes.size(), set, error)) << error;
  ASSERT_EQ(set.clips.size(), 1u);
  EXPECT_EQ(set.clips[0].name, "Idle");
  ASSERT_EQ(set.clips[0].tracks.size(), 1u);
  const GlobalAnimationTrack& track = set.clips[0].tracks[0];
  EXPECT_EQ(track.boneName, "Hip");
  ASSERT_EQ(track.keys.size(), 2u);
  // Flags 4: rotation only, stored as read; translation and scale keep their defaults.
  EXPECT_EQ(track.keys[0].rotation.y, 0.7071068f);
  // A part whose flag is missing is not in the file, so the key keeps no movement and a scale of
  // 1.
  EXPECT_EQ(track.keys[0].translation, Math::Point3D(0, 0, 0));
  EXPECT_EQ(track.keys[0].scale, Math::Vector3D(1, 1, 1));
  // Flags 0: only the time.
  EXPECT_EQ(track.keys[1].time, 1.0f);
  // Without the rotation flag the key holds the identity rotation, w = 1 and y = 0.
  EXPECT_EQ(track.keys[1].rotation.w, 1.0f);
  EXPECT_EQ(track.keys[1].rotation.y, 0.0f);
  EXPECT_EQ(track.keys[1].scale, Math::Vector3D(1, 1, 1));
}

TEST(AnimationFile, KeyFlagBitsAboveTwoAreIgnoredAndNothingAfterTheLastKeyIsRead)
{
  // The fixture's second key (flags 0) becomes flags 8; bytes follow the end.
  std::vector<uint8_t> bytes = ReadBytes(FixturePath("idle.vba"));
  ASSERT_EQ(bytes.size(), 59u);
  // The second key begins at 27 + 24 = 51 with its flags. If bit 3 stood for more data, the reader
  // would run into the two extra bytes and fail.
  PatchU32(bytes, 51, 8);
  bytes.insert(bytes.end(), {0xAA, 0xBB});
  GlobalAnimationSet set;
  std::string error;
  ASSERT_TRUE(GlobalAnimationSet::Read(bytes.data(), bytes.size(), set, error)) << error;
  EXPECT_EQ(set.clips[0].tracks[0].keys[1].time, 1.0f);
  EXPECT_EQ(set.clips[0].tracks[0].keys[1].translation, Math::Point3D(0, 0, 0));
}

// Damages a good file in one place per case and expects the reader to name the field that failed.
// The manager then gets the same bytes and must register nothing.
TEST(AnimationFile, DamagedFilesRegisterNoSet)
{
  const std::vector<uint8_t> good = ReadBytes(FixturePath("idle.vba"));
  struct Case
  {
    const char* name;
    size_t offset;  // where a count is patched; 0: the file is cut instead
    uint32_t value; // the patched count, or the size the file is cut to
    const char* expected;
  };
  // A count is checked against the bytes left before the entries are read. Cut to 9, the file has
  // 5 bytes behind the clip count, too few for a clip's 8; cut to 40, it has 13 behind the key
  // count at 23, too few for two keys of 8.
  const Case cases[] = {
    {"empty file", 0, 0, "clip count"},
    {"too short for its clips", 0, 9, "clip count 1 needs at least 8 bytes, 5 are left"},
    {"huge track count", 12, 0xFFFFFFFFu, "track count"},
    {"bone name longer than the file", 16, 1000, "bone name"},
    {"huge key count", 23, 0x40000000u, "key count"},
    {"too short for its keys", 0, 40, "key count 2 needs at least 16 bytes, 13 are left"},
    {"cut inside a rotation", 0, 45, "key rotation"},
    {"cut inside the last key", 0, 55, "key time"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that the damage does not add up.
    std::vector<uint8_t> bytes = good;
    if (c.offset == 0)
      bytes.resize(c.value);
    else
      PatchU32(bytes, c.offset, c.value);
    GlobalAnimationSet set;
    std::string error;
    EXPECT_FALSE(GlobalAnimationSet::Read(bytes.data(), bytes.size(), set, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // A failed read must not leave the clips it had already read in the caller's set.
    EXPECT_TRUE(set.clips.empty());

    // Set up before the manager loads, so that the message with the file's path is caught.
    CapturedLog log;
    Graphics::ModelManager manager;
    EXPECT_EQ(manager.LoadAnimationSet("Idle", bytes.data(), bytes.size(), "Models/Idle.vba"),
              nullptr);
    EXPECT_EQ(manager.GetAnimationSet("idle"), nullptr);
    EXPECT_TRUE(manager.GetAnimationSets().empty());
    EXPECT_NE(log.Text().find("Models/Idle.vba"), std::string::npos) << log.Text();
  }

  // The clip count lies at offset 0, which the table uses to mean a cut, so this patch is tested
  // outside it.
  std::vector<uint8_t> huge = good;
  PatchU32(huge, 0, 0xFFFFFFFFu);
  GlobalAnimationSet set;
  std::string error;
  EXPECT_FALSE(GlobalAnimationSet::Read(huge.data(), huge.size(), set, error));
  EXPECT_NE(error.find("clip count 4294967295"), std::string::npos) << error;

  // Every shorter cut fails too.
  for (size_t size = 0; size < good.size(); ++size)
  {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(GlobalAnimationSet::Read(cut.data(), cut.size(), set, error)) << size;
  }
}

// Loads two sets whose names differ only in case, and follows what the manager returns for the
// name and what it keeps.
TEST(AnimationFile, SetsAreFoundByLowerCasedNameAndALaterSetReplacesTheName)
{
  Graphics::ModelManager manager;
  const std::vector<uint8_t> bytes = ReadBytes(FixturePath("idle.vba"));
  GlobalAnimationSet* first =
    manager.LoadAnimationSet("Idle", bytes.data(), bytes.size(), "Idle.vba");
  ASSERT_NE(first, nullptr);
  // The set keeps the spelling it was loaded with; only the key for the lookup is in lower case.
  EXPECT_EQ(first->name, "Idle");
  EXPECT_EQ(manager.GetAnimationSet("IDLE"), first);
  EXPECT_EQ(manager.GetAnimationSetNames().count("idle"), 1u);

  // A description without clips gives a valid file, so the second set loads and can be told from
  // the first by its empty clip list.
  AnimationDescription empty;
  const std::vector<uint8_t> none = AnimationBytes(empty);
  GlobalAnimationSet* second =
    manager.LoadAnimationSet("iDLE", none.data(), none.size(), "idle2.vba");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->clips.empty());
  EXPECT_EQ(manager.GetAnimationSet("idle"), second);
  EXPECT_EQ(manager.GetAnimationSets().size(), 2u) << "the replaced set stays kept";
}
