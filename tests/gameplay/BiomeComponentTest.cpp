// The biome components: colours drawn for the current biome's entry onto
// the object's mesh and light, and archetypes drawn for it and placed at a
// marker; the exact-name match, the weighted draw within both lists, the
// report of an entry without archetypes, markers that place each other in a
// loop, and the sample data's entries.
#include "components/Light.h"
#include "components/Mesh.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/Random.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/BiomeColor.h"
#include "gameplay/BiomeObject.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/RenderQueue.h"
#include "math/Quaternion.h"
#include "rooms/RoomManager.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
const Math::Color kRed(1.0f, 0.0f, 0.0f, 1.0f);
const Math::Color kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const Math::Color kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const Math::Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);

// A space with a graphics space, archetypes made in memory, and the room
// manager's current biome.
class BiomeScene
{
public:
  explicit BiomeScene(const std::string& biome)
  {
    Engine::ArchetypeManager::Destroy();
    RoomManager::Destroy();
    RoomManager::Get().SetCurrentBiomeName(biome);
    m_Space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(m_Queue),
                      &Meta::TypeOf<Graphics::GraphicsSpace>());
  }
  ~BiomeScene()
  {
    m_Space.DestroyAllGameObjects();
    m_Space.GarbageCollectObjects();
    Engine::ArchetypeManager::Destroy();
    RoomManager::Destroy();
  }

  Engine::Space& GetSpace() { return m_Space; }

  // An archetype with a Transform (as given) and a Mesh.
  unsigned AddArchetype(const std::string& name, const Transform& transform = Transform())
  {
    auto archetype = std::make_unique<GameObject>();
    archetype->SetName(name);
    archetype->AddComponentUninitialized(std::make_unique<Transform>(transform));
    archetype->AddComponentUninitialized(std::make_unique<Mesh>());
    return Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
  }

  // An object with a Transform, a grey Mesh and a grey Light (when asked)
  // and the component, initialised.
  GameObject* Add(std::unique_ptr<Component> component, bool light = true,
                  const Transform& transform = Transform())
  {
    auto object = std::make_unique<GameObject>();
    object->AddComponentUninitialized(std::make_unique<Transform>(transform));
    auto mesh = std::make_unique<Mesh>();
    mesh->GetMaterial().Diffuse = kGrey;
    object->AddComponentUninitialized(std::move(mesh));
    if (light)
    {
      auto lamp = std::make_unique<Light>();
      lamp->SetDiffuse(kGrey);
      lamp->SetSpecular(kGrey);
      object->AddComponentUninitialized(std::move(lamp));
    }
    object->AddComponentUninitialized(std::move(component));
    return m_Space.AddObject(std::move(object), true);
  }

  std::size_t CountOf(const std::string& archetype) const
  {
    const unsigned id = Engine::ArchetypeManager::Find(archetype);
    std::size_t count = 0;
    for (const auto& entry : m_Space.GetObjects())
      if (id != 0 && entry.second->GetArchetype() == id)
        ++count;
    return count;
  }

private:
  Graphics::RenderQueue m_Queue;
  Engine::Space m_Space{0};
};

BiomeColorInfo ColorEntry(const std::string& name, std::vector<Math::Color> mesh,
                          std::vector<float> meshWeights, std::vector<Math::Color> light = {},
                          std::vector<float> lightWeights = {})
{
  BiomeColorInfo info(name);
  info.m_UseMesh = true;
  info.m_MeshColors = std::move(mesh);
  info.m_MeshWeights = std::move(meshWeights);
  info.m_LightColors = std::move(light);
  info.m_LightWeights = std::move(lightWeights);
  return info;
}

std::unique_ptr<BiomeColor> Colors(std::vector<BiomeColorInfo> infos)
{
  auto component = std::make_unique<BiomeColor>();
  component->m_BiomeColorInfos = std::move(infos);
  return component;
}

BiomeObjectInfo ObjectEntry(const std::string& name, std::vector<std::string> archetypes,
                            std::vector<float> weights)
{
  BiomeObjectInfo info(name);
  info.m_Archetypes = std::move(archetypes);
  info.m_ArchetypeWeights = std::move(weights);
  return info;
}

std::unique_ptr<BiomeObject> Objects(std::vector<BiomeObjectInfo> infos)
{
  auto component = std::make_unique<BiomeObject>();
  component->m_BiomeObjectInfos = std::move(infos);
  return component;
}

const Math::Color& MeshColor(GameObject* object)
{
  return object->GetComponent<Mesh>()->GetMaterial().Diffuse;
}
}

// Only the entry named exactly as the current biome applies: not one in
// another case, not one whose name only begins the biome's name.
TEST(BiomeColor, OnlyTheEntryNamedExactlyAsTheBiomeApplies)
{
  BiomeScene scene("IceBlue");
  GameObject* object =
    scene.Add(Colors({ColorEntry("Ice", {kRed}, {1.0f}), ColorEntry("iceblue", {kGreen}, {1.0f}),
                      ColorEntry("IceBlue", {kBlue}, {1.0f})}));
  EXPECT_EQ(MeshColor(object), kBlue);

  RoomManager::Get().SetCurrentBiomeName("Lava");
  GameObject* untouched = scene.Add(Colors({ColorEntry("Ice", {kRed}, {1.0f})}));
  EXPECT_EQ(MeshColor(untouched), kGrey);
}

// What the three flags colour: a light's specular colour is its diffuse
// colour less (0.5, 0.5, 0.5, 1), clamped.
TEST(BiomeColor, TheFlagsChooseWhatIsColoured)
{
  const Math::Color drawn(0.8f, 0.6f, 0.4f, 1.0f);
  const Math::Color lightDrawn(0.6f, 0.9f, 1.0f, 1.0f);
  struct Case
  {
    const char* what;
    bool useMesh, useLight, useSame;
    Math::Color mesh, lightDiffuse, lightSpecular;
  };
  const Case cases[] = {
    {"mesh and same", true, false, true, drawn, drawn, Math::Color(0.3f, 0.1f, 0.0f, 0.0f)},
    {"mesh and light", true, true, false, drawn, lightDrawn, Math::Color(0.1f, 0.4f, 0.5f, 0.0f)},
    {"light alone", false, true, false, kGrey, lightDrawn, Math::Color(0.1f, 0.4f, 0.5f, 0.0f)},
    {"light and same without mesh", false, true, true, kGrey, kGrey, kGrey},
    {"mesh alone", true, false, false, drawn, kGrey, kGrey},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    BiomeScene scene("Cave");
    BiomeColorInfo info = ColorEntry("Cave", {drawn}, {1.0f}, {lightDrawn}, {1.0f});
    info.m_UseMesh = c.useMesh;
    info.m_UseLight = c.useLight;
    info.m_UseSameColor = c.useSame;
    GameObject* object = scene.Add(Colors({info}));
    const Light* light = object->GetComponent<Light>();
    EXPECT_EQ(MeshColor(object), c.mesh);
    EXPECT_EQ(light->GetDiffuse(), c.lightDiffuse);
    const Math::Color specular = light->GetSpecular();
    EXPECT_NEAR(specular.r, c.lightSpecular.r, 1e-6f);
    EXPECT_NEAR(specular.g, c.lightSpecular.g, 1e-6f);
    EXPECT_NEAR(specular.b, c.lightSpecular.b, 1e-6f);
    EXPECT_NEAR(specular.a, c.lightSpecular.a, 1e-6f);
  }
}

// The draw: an empty list gives opaque black, weights 1 and 0 always the
// first, an empty weight list the first, and weights beyond the colours
// never lead past the last colour.
TEST(BiomeColor, TheWeightedDrawStaysWithinBothLists)
{
  struct Case
  {
    const char* what;
    std::vector<Math::Color> colors;
    std::vector<float> weights;
    std::set<std::string> allowed;
  };
  auto name = [](const Math::Color& c) {
    return c == kRed ? "red" : c == kGreen ? "green" : c == kBlue ? "blue" : "other";
  };
  const Case cases[] = {
    {"empty", {}, {}, {"other"}},
    {"weights 1 and 0", {kRed, kGreen}, {1.0f, 0.0f}, {"red"}},
    {"no weights", {kRed, kGreen}, {}, {"red"}},
    {"more weights than colours", {kRed, kGreen}, {0.0f, 0.0f, 5.0f}, {"green"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    for (int draw = 0; draw < 200; ++draw)
    {
      const Math::Color drawn = BiomeColor::DrawColor(c.colors, c.weights);
      EXPECT_EQ(c.allowed.count(name(drawn)), 1u) << name(drawn);
      if (c.colors.empty())
      {
        EXPECT_EQ(drawn, Math::Color(0.0f, 0.0f, 0.0f, 1.0f));
      }
    }
  }
}

// Weights 3 and 1 place A about three times in four.
TEST(BiomeObject, PlacesArchetypesByWeight)
{
  BiomeScene scene("Cave");
  scene.AddArchetype("A");
  scene.AddArchetype("B");
  Util::RandomGenerator().seed(44);
  GameObject* marker = scene.Add(Objects({ObjectEntry("Cave", {"A", "B"}, {3.0f, 1.0f})}));
  BiomeObject& component = *marker->GetComponent<BiomeObject>();
  for (int i = 1; i < 4000; ++i)
    component.Initialize();
  const std::size_t a = scene.CountOf("A");
  EXPECT_EQ(a + scene.CountOf("B"), 4000u);
  EXPECT_NEAR(static_cast<double>(a) / 4000.0, 0.75, 0.03);
}

// The placed object takes the marker's position, not its rotation or scale;
// the marker is left as it was.
TEST(BiomeObject, ThePlacedObjectTakesTheMarkersPositionOnly)
{
  BiomeScene scene("Lava");
  Transform archetype;
  archetype.m_Position = Math::Point3D(9.0f, 9.0f, 9.0f);
  archetype.m_Rotation = Math::Quaternion::CreateFromEuler(0.0f, 45.0f, 0.0f);
  archetype.m_Scale = Math::Vector3D(1.0f, 2.0f, 1.0f);
  scene.AddArchetype("A", archetype);
  Transform marker;
  marker.m_Position = Math::Point3D(3.0f, 1.0f, 2.0f);
  marker.m_Rotation = Math::Quaternion::CreateFromEuler(10.0f, 0.0f, 0.0f);
  marker.m_Scale = Math::Vector3D(2.0f, 2.0f, 2.0f);
  GameObject* markerObject =
    scene.Add(Objects({ObjectEntry("Lava", {"A"}, {1.0f})}), false, marker);
  ASSERT_EQ(scene.CountOf("A"), 1u);
  for (const auto& entry : scene.GetSpace().GetObjects())
  {
    GameObject* object = entry.second.get();
    const Transform& t = *object->GetComponent<Transform>();
    if (object == markerObject)
    {
      EXPECT_EQ(t.m_Position, marker.m_Position);
      continue;
    }
    EXPECT_EQ(t.m_Position, marker.m_Position);
    EXPECT_EQ(t.m_Rotation, archetype.m_Rotation);
    EXPECT_EQ(t.m_Scale, archetype.m_Scale);
  }
}

// Nothing is placed for a biome without an entry, for an entry whose name
// only begins the biome's name, or for a drawn name that is no archetype.
TEST(BiomeObject, PlacesNothingWithoutAMatchingEntryOrArchetype)
{
  struct Case
  {
    const char* what;
    std::vector<BiomeObjectInfo> infos;
  };
  const Case cases[] = {
    {"another biome", {ObjectEntry("Ice", {"A"}, {1.0f})}},
    {"only the main biome's name", {ObjectEntry("Lava", {"A"}, {1.0f})}},
    {"an unknown name", {ObjectEntry("LavaCrust", {"Nothing"}, {1.0f})}},
    {"an empty name", {ObjectEntry("LavaCrust", {""}, {1.0f})}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    BiomeScene scene("LavaCrust");
    scene.AddArchetype("A");
    const std::string log = TestSupport::CaptureLog([&] { scene.Add(Objects(c.infos)); });
    EXPECT_EQ(scene.GetSpace().GetObjects().size(), 1u);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  }
}

// An entry without archetypes is an error naming the marker's archetype and
// the biome; nothing is placed.
TEST(BiomeObject, AnEntryWithoutArchetypesIsReported)
{
  BiomeScene scene("Cave");
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName("EmptyMarker");
  archetype->AddComponentUninitialized(std::make_unique<Transform>());
  archetype->AddComponentUninitialized(Objects({ObjectEntry("Cave", {}, {})}));
  const unsigned id = Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
  const std::string log = TestSupport::CaptureLog([&] { scene.GetSpace().CreateObject(id); });
  EXPECT_NE(log.find("[ERROR] The archetype EmptyMarker has a BiomeObject component with no "
                     "archetypes to choose from; nothing is placed.\nBiome: Cave\nObject: "
                     "EmptyMarker\nFunction: BiomeObject::Initialize\nBiomeObject\n"),
            std::string::npos)
    << log;
  EXPECT_EQ(scene.GetSpace().GetObjects().size(), 1u);
}

// A marker whose archetype draws itself, or markers that draw each other
// (A -> B -> A), used to place objects until the stack ran out: the draw
// that closes the loop is reported with the chain of archetypes and places
// nothing, and what was placed before it stays.
TEST(BiomeObject, MarkersThatPlaceEachOtherInALoopAreReportedAndStop)
{
  // Every report reaches the log, not only the first of its site.
  TestSupport::RetryingDataHome("emberhollow-biomes-home");
  struct Case
  {
    const char* what;
    // Each archetype and the one its marker draws.
    std::vector<std::pair<std::string, std::string>> draws;
    std::string loop;
    std::size_t objects;
  };
  const Case cases[] = {
    {"itself", {{"Self", "Self"}}, "Self -> Self", 1},
    {"a pair", {{"A", "B"}, {"B", "A"}}, "A -> B -> A", 2},
    {"a pair reached from a marker outside it",
     {{"Start", "A"}, {"A", "B"}, {"B", "A"}},
     "Start -> A -> B -> A",
     3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    BiomeScene scene("Cave");
    for (const auto& [name, drawn] : c.draws)
    {
      auto archetype = std::make_unique<GameObject>();
      archetype->SetName(name);
      archetype->AddComponentUninitialized(std::make_unique<Transform>());
      archetype->AddComponentUninitialized(Objects({ObjectEntry("Cave", {drawn}, {1.0f})}));
      Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
    }
    const unsigned first = Engine::ArchetypeManager::Find(c.draws.front().first);
    const std::string log =
      TestSupport::CaptureLog([&] { EXPECT_NE(scene.GetSpace().CreateObject(first), nullptr); });
    const std::string closing = c.loop.substr(c.loop.rfind(' ') + 1);
    EXPECT_NE(log.find("[ERROR] BiomeObject components place archetypes in a loop: " + c.loop +
                       ". The archetype " + closing + " is not placed again here."),
              std::string::npos)
      << log;
    EXPECT_EQ(scene.GetSpace().GetObjects().size(), c.objects);
  }
}

// The sample data: the lantern (mesh and light) and the crate have an entry
// for every biome of "Biomes.txt"; the markers' entries name biomes and
// archetypes that exist, with one weight per archetype.
TEST(BiomeSample, TheSampleArchetypesCoverEveryBiome)
{
  const std::string old = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
  Engine::ArchetypeManager::Destroy();
  RoomManager::Destroy();
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  archetypes.LoadArchetypes();
  RoomManager::Get().LoadBiomes(Util::File::GetDataDirectory() + "Biomes.txt");
  std::set<std::string> biomes;
  for (const auto& entry : RoomManager::Get().GetBiomes())
    biomes.insert(entry.first);
  ASSERT_EQ(biomes.size(), 6u);

  for (const char* name : {"Lantern", "Crate"})
  {
    SCOPED_TRACE(name);
    const GameObject* archetype = archetypes.GetArchetype(Engine::ArchetypeManager::Find(name));
    ASSERT_NE(archetype, nullptr);
    const BiomeColor* colors = archetype->GetComponent<BiomeColor>();
    ASSERT_NE(colors, nullptr);
    std::set<std::string> named;
    for (const BiomeColorInfo& info : colors->m_BiomeColorInfos)
    {
      named.insert(info.m_Name);
      EXPECT_TRUE(info.m_UseMesh);
      EXPECT_EQ(info.m_UseLight, std::string(name) == "Lantern");
      EXPECT_FALSE(info.m_MeshColors.empty());
      EXPECT_EQ(info.m_MeshColors.size(), info.m_MeshWeights.size());
      EXPECT_EQ(info.m_LightColors.size(), info.m_LightWeights.size());
    }
    EXPECT_EQ(named, biomes);
  }

  const GameObject* marker = archetypes.GetArchetype(Engine::ArchetypeManager::Find("BiomeMarker"));
  ASSERT_NE(marker, nullptr);
  const BiomeObject* objects = marker->GetComponent<BiomeObject>();
  ASSERT_NE(objects, nullptr);
  std::set<std::string> named;
  for (const BiomeObjectInfo& info : objects->m_BiomeObjectInfos)
  {
    named.insert(info.m_Name);
    EXPECT_EQ(info.m_Archetypes.size(), info.m_ArchetypeWeights.size());
    for (const std::string& archetype : info.m_Archetypes)
      EXPECT_NE(Engine::ArchetypeManager::Find(archetype), 0u) << archetype;
  }
  EXPECT_EQ(named, biomes);

  Engine::ArchetypeManager::Destroy();
  RoomManager::Destroy();
  Util::File::SetDataDirectory(old);
}

// Reproducer: one missing comma in a list of colour blocks (after the first
// colour of the crate's first MeshColors) gave ten reports at lines where
// nothing was wrong and lost the rest of the component.  Now it is one
// report at the line of the gap, and the archetype reads as the intact file
// does: every entry of every biome, the colour after the gap included.
TEST(BiomeSample, AMissingCommaBetweenTheCratesColoursIsOneReportAndLosesNothing)
{
  const std::string intact =
    TestSupport::ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Archetypes/Props/Crate.txt");
  const std::string gap = "{ 190 120 60 255 },\n";
  ASSERT_NE(intact.find(gap), std::string::npos);
  std::string broken = intact;
  broken.erase(intact.find(gap) + gap.size() - 2, 1);
  const std::size_t gapLine =
    1 +
    static_cast<std::size_t>(std::count(intact.begin(), intact.begin() + intact.find(gap), '\n')) +
    1;

  const TestSupport::TemporaryFolder folder("eh-crate");
  Engine::ArchetypeManager::Destroy();
  RoomManager::Destroy();
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  const auto infosOf = [&](const std::string& text, std::string& log) {
    const std::string path = folder.Write("Crate.txt", text);
    log = TestSupport::CaptureLog([&] { archetypes.ReloadArchetype(path); });
    const GameObject* crate = archetypes.GetArchetype(Engine::ArchetypeManager::Find("Crate"));
    const BiomeColor* colors = crate ? crate->GetComponent<BiomeColor>() : nullptr;
    EXPECT_NE(crate ? crate->GetComponent<Mesh>() : nullptr, nullptr);
    return colors ? colors->m_BiomeColorInfos : std::vector<BiomeColorInfo>();
  };
  std::string log;
  const std::vector<BiomeColorInfo> expected = infosOf(intact, log);
  ASSERT_EQ(expected.size(), 6u);
  ASSERT_EQ(log.find("[ERROR]"), std::string::npos) << log;

  const std::vector<BiomeColorInfo> read = infosOf(broken, log);
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR] Missing seperator in list! \nFile: " + (folder / "Crate.txt") +
                     "\nLine: " + std::to_string(gapLine) + "\n"),
            std::string::npos)
    << log;
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i)
    EXPECT_TRUE(read[i] == expected[i]) << expected[i].m_Name;
  EXPECT_EQ(read.front().m_MeshColors.size(), 2u);
  Engine::ArchetypeManager::Destroy();
  RoomManager::Destroy();
}
