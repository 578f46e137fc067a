// The one ordered list of registrations: its order, its type ids and their
// stability from run to run.
#include "ReflectionTestSupport.h"

#include "app/TypeList.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Record names in the order the static initialisation of the program fills
// them (an enumeration by its name), then the built-in records.
const std::vector<std::string>& ExpectedOrder()
{
  // The list may name more types than the program registers; the order test skips names without a
  // record. A registered name that is missing here makes that test fail.
  static const std::vector<std::string> order = {
    // clang-format off
    "LuaSystem", "LuaScript", "File", "Component", "GameObject", "LuaComponent", "Event",
    "ScriptEvent", "Manager", "Archetype", "Space", "SpaceManager", "Vector2D", "Point2D",
    "Window", "FrameRateController", "Vector3D", "Point3D", "Color", "Quaternion", "Vector4D",
    "QuadTree", "Renderable", "GraphicsUpdate", "GraphicsSpace", "WindowResize", "WindowFocus",
    "FileWatcher", "ColliderCube", "ColliderSphere", "ColliderAxisCube", "ColliderArc",
    "ColliderPlane", "Material", "PhysicsBody", "PhysicsSystem", "GameStateManager",
    "VirtualSystem", "LogicUpdate", "Pause", "Hide", "EndOfFrame", "SoundSystem", "SoundSpace",
    "EditorEvent", "Editor", "Biome", "RoomManager", "Automation", "SettingsHelper", "Settings",
    "PerformanceData", "BoundInput", "Gamepad", "InputManager", "ArchetypePropertyEvent",
    "RoomData", "ObjectData", "RoomRay", "Room", "EditorWindow", "RoomEditor", "ObjectEditor",
    "ComponentDeleteEvent", "ComponentAddEvent", "EditFloorEvent", "FloorSizeEvent",
    "ObjectDeleteEvent", "ObjectAddEvent", "EmittedObjects", "Emitter", "ShaderComponent",
    "Transform", "BaseGraphicsComponent", "GraphicsMaterial", "Mesh", "Camera", "DebugWindow",
    "DebugDraw", "RandomPreset", "RandomWindow", "EditorMode", "PositionEvent", "PropertyEvent",
    "Light", "ObjectMode", "FloorMode", "RotationEvent", "ScaleEvent", "BiomeColorInfo",
    "BiomeColor", "BiomeObjectInfo", "BiomeObject", "Draggable", "PivotTransform", "Pivot",
    "AlignmentX", "AlignmentY", "DebugInfo", "GameState", "Hierarchy", "Wall", "CustomMesh",
    "WallMeshGenerator", "WallMesh", "TestComp", "MeshChanged", "SkinnedMesh",
    "PlayableAnimation", "LocalAnimation", "GlobalAnimation", "Animation", "GraphicsEngine",
    "BindToBone", "Billboard", "ButtonGraphInfo", "ButtonGraph", "Form", "Panel", "Button",
    "ButtonEvent", "Slider", "PositionalColor", "LinearGradient", "Rectangle", "Sprite", "Text",
    "UIManager", "ButtonRenderMode", "ButtonState", "OverState", "CameraController",
    "CameraFocus", "CameraInformation", "LightType", "ConstructMesh", "RandomType", "EditorMesh",
    "ParticleTransform", "ParticleSpawner", "ParticleAttribute_Acceleration",
    "ParticleAttribute_DepthCollision", "ParticleAttribute_InitialColor",
    "ParticleAttribute_ColorOverLife", "ParticleAttribute_InitialSize",
    "ParticleAttribute_SizeOverLife", "ParticleAttribute_ChangingSizeOverLife",
    "ParticleAttribute_Vortex", "ParticleAttribute_RandomColor", "ParticleEmitter",
    "ParticleSystem", "ParticleSpawner_Sphere", "ParticleSpawner_Cube", "ParticleSpawner_Bone",
    "SliderEvent", "D2DGraphics", "SpriteRenderMode", "TexturedMesh", "Ellipse", "Debug2D",
    "TextFillMode", "TextHorizontalAllignment", "TextVerticalAllignment", "RectangleRenderMode",
    "Point4D", "Collision", "GhostCollision", "DiffGroupCollision", "SoundInstance", "Coroutine",
    "Effector", "EffectorLockRelative", "EffectorTwirl", "EffectorVortex", "EmitterStatus",
    "EmitterZone", "EmitterSelection", "EnemyTargetClosestPlayer_", "TargetFound", "Enum",
    "FuzzySet", "FuzzySystem", "RoomStatistic", "GameStatistics", "EffectorShrinkOut",
    "GamePadDisconnect", "MouseButtonID",
    // clang-format on
    // the records of the sound bank files, after the last class
    "SoundParameterDesc",
    "SoundEventDesc",
    // built-in records
    "int",
    "unsigned",
    "float",
    "bool",
    "double",
    "char",
    "short",
    "u_char",
    "u_short",
    "string",
  };
  return order;
}

// "name=id" per registered record, in registration order.
std::string DescribeTypeIds()
{
  std::ostringstream text;
  // One name and id a line gives a plain text that can be compared with the text written by
  // another process.
  for (const Meta::Data* record : Meta::RegistrationOrder())
    text << record->GetName() << '=' << record->GetId() << '\n';
  return text.str();
}

TEST(TypeOrder, RegistrationsRunInTheFixedOrderWithRisingIds)
{
  // The test does not fill the records itself; it needs a program that has already run its list.
  ASSERT_TRUE(Meta::TypesInitialized());
  const std::vector<const Meta::Data*>& order = Meta::RegistrationOrder();
  const std::vector<std::string>& expected = ExpectedOrder();
  // The lower bound also protects the check of the last ten records below, where order.size() - 10
  // would wrap around for a shorter list.
  ASSERT_GE(order.size(), 11u); // "Enum" and the built-in records at least

  // The position in the expected list only moves forward. With records "LuaSystem" and "File", it
  // matches index 0, moves to 1, skips "LuaScript" and matches "File" at 2. A record that comes
  // too late finds its name already passed, and the search runs to the end of the list.
  std::size_t next = 0;
  for (const Meta::Data* record : order)
  {
    while (next < expected.size() && expected[next] != record->GetName())
      ++next;
    ASSERT_LT(next, expected.size())
      << "\"" << record->GetName() << "\" is registered out of order or is not in the list";
    // Stepping past the match makes a second record of the same name fail too.
    ++next;
  }

  // The built-in records close the list.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(order[order.size() - 10 + i]->GetName(), expected[expected.size() - 10 + i]);

  // The ids must rise strictly, but gaps between neighbours are accepted.
  for (std::size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(order[i - 1]->GetId(), order[i]->GetId())
      << order[i - 1]->GetName() << " and " << order[i]->GetName();
}

TEST(TypeOrder, InitializeTypesRunsOnlyOnce)
{
  const std::string before = DescribeTypeIds();
  // The counter is compared as well as the text, because ids could be used up without changing a
  // listed record.
  const std::uint32_t counter = Meta::Data::PeekTypeId();
  Meta::InitializeTypes();
  EXPECT_EQ(DescribeTypeIds(), before);
  EXPECT_EQ(Meta::Data::PeekTypeId(), counter);
}

// Writes the type ids to the file named by EMBERHOLLOW_TYPE_ID_DUMP (run by
// the next test, which runs this program again).
TEST(TypeOrder, DISABLED_DumpForSecondRun)
{
  // The DISABLED_ prefix keeps GoogleTest from running this test in a normal run, where the
  // variable is not expected to be set.
  const char* path = std::getenv("EMBERHOLLOW_TYPE_ID_DUMP");
  ASSERT_NE(path, nullptr);
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // process ends.
  std::ofstream(path) << DescribeTypeIds();
}

// Ids are compared across two processes: this one starts its own executable again, lets it write
// its ids to a file and compares that file with its own ids.
TEST(TypeOrder, SameIdsOnEveryRun)
{
  const std::string path = testing::TempDir() + "reflection_type_ids.txt";
  // A file left by an earlier run must not pass for the result of this one.
  std::remove(path.c_str());
  // readlink writes no terminating zero. The zeroed buffer and the size reduced by one leave at
  // least one zero after the path.
  char program[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", program, sizeof(program) - 1), 0);
  // The variable is set for the child process alone. The filter selects only the dump test, which
  // also keeps the child from running this test and starting yet another process.
  const std::string command = "EMBERHOLLOW_TYPE_ID_DUMP='" + path + "' '" + program +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=TypeOrder.DISABLED_DumpForSecondRun > /dev/null 2>&1";
  // A result of 0 means that the child could be started and reported no failed test.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream dump(path);
  // Checked separately, because a run whose filter matches no test can also end with 0 without
  // writing the file.
  ASSERT_TRUE(dump.good());
  std::stringstream text;
  text << dump.rdbuf();
  EXPECT_EQ(text.str(), DescribeTypeIds());
  std::remove(path.c_str());
}

TEST(VoidRecord, IsEmptyUntilFilledThenNamedVoid)
{
  Meta::Data& record = Meta::TypeOf<void>();
  // Another test may have filled this record already, so the empty state is checked only while the
  // name is still empty.
  if (record.GetName().empty())
  {
    EXPECT_EQ(Meta::Data::Find("void"), nullptr);
    EXPECT_EQ(record.GetClassInfo(), nullptr);
  }
  Meta::FillVoidRecord();
  // The second fill must leave the id alone, so it is safe to ask for the record to be filled more
  // than once.
  const std::uint32_t id = record.GetId();
  Meta::FillVoidRecord();
  EXPECT_EQ(record.GetId(), id);
  EXPECT_EQ(record.GetName(), "void");
  // void has no size and no objects, so the filled record keeps size 0 and no class info, unlike
  // the other built-in records.
  EXPECT_EQ(record.GetSize(), 0u);
  EXPECT_TRUE(record.IsBuiltin());
  EXPECT_EQ(record.GetClassInfo(), nullptr);
  EXPECT_EQ(Meta::Data::Find("void"), &record);
}
}
