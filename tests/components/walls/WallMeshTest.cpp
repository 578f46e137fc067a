// Wall meshes and the wall mesh generator in a scene: the chunk objects,
// their models and placement, the quad tree laid over them, and the life of
// a generated model.
#include "components/WallMesh.h"
#include "components/Wall.h"
#include "components/WallMeshGenerator.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/QuadTree.h"
#include "graphics/RenderQueue.h"
#include "input/Window.h"
#include "luabridge/Stack.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"
#include "script/LuaSystem.h"
#include "support/EngineHelpers.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Tiles = std::vector<std::vector<int32_t>>;

// The model manager belongs to the process-wide graphics engine, not to a scene, so a generated
// model stays findable by name until its wall mesh removes it.
Graphics::ModelManager& Models()
{
  return Graphics::GraphicsEngine::Get().GetModelManager();
}

// One space with a graphics space of its own, the graphics engine behind it
// for the models, and the "WallMesh" archetype.
class Scene
{
public:
  // Starts the graphics engine before anything asks for models. The archetype goes into a
  // process-wide manager and outlives this object, so a later scene finds it and does not add it
  // again.
  Scene()
  {
    TestSupport::StartGraphicsEngine();
    if (Engine::ArchetypeManager::Find("WallMesh") == 0)
    {
      auto archetype = std::make_unique<GameObject>();
      archetype->SetName("WallMesh");
      archetype->AddComponentUninitialized(std::make_unique<Transform>());
      archetype->AddComponentUninitialized(std::make_unique<WallMesh>());
      Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
    }
    m_Space = std::make_unique<Engine::Space>(0);
    auto graphics = std::make_unique<Graphics::GraphicsSpace>(m_Queue);
    // Taken before the ownership moves into the space, because the unique_ptr is empty afterwards.
    // The pointer holds only as long as m_Space keeps the system.
    m_Graphics = graphics.get();
    m_Space->AddSystem(std::move(graphics), &Meta::TypeOf<Graphics::GraphicsSpace>());
  }
  ~Scene() { m_Space.reset(); }

  Engine::Space& Space() { return *m_Space; }
  Graphics::QuadTree& Tree() { return *m_Graphics->GetQuadTree(); }

  // Puts the component on a new object, after a Transform, since WallMesh depends on one. The
  // space owns the object; the returned pointer holds until the object is destroyed and collected.
  GameObject* Add(std::unique_ptr<Component> component)
  {
    auto object = std::make_unique<GameObject>();
    object->AddComponent(std::make_unique<Transform>());
    object->AddComponent(std::move(component));
    return m_Space->AddObject(std::move(object), true);
  }

  // A generator on its own object, seeded, with the given column height.
  WallMeshGenerator& Generator(unsigned seed = 5489u, int32_t wallPoints = 10)
  {
    GameObject* object = Add(std::make_unique<WallMeshGenerator>());
    auto& generator = *object->GetComponent<WallMeshGenerator>();
    generator.GetGenerator().seed(seed);
    generator.m_WallPoints = wallPoints;
    return generator;
  }

  // The objects of the space still alive after the queued ones are gone.
  size_t LiveObjects()
  {
    // Destroyed objects are only queued until this call. Some tests call LiveObjects for this step
    // alone and ignore the count.
    m_Space->GarbageCollectObjects();
    return m_Space->GetObjects().size();
  }

private:
  // Declared before m_Space and so destroyed after it, because the graphics space is built with
  // this queue.
  Graphics::RenderQueue m_Queue;
  std::unique_ptr<Engine::Space> m_Space;
  Graphics::GraphicsSpace* m_Graphics = nullptr;
};

// A room of floor in its ring of solid ground, as the room builder passes it.
Tiles RingedFloor(int columns, int rows)
{
  // Two more in each direction for the ring of zeros. RingedFloor(1, 1) is 3 x 3 tiles with a
  // single 1 in the middle.
  Tiles tiles(rows + 2, std::vector<int32_t>(columns + 2, 0));
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c)
      tiles[r][c] = 1;
  return tiles;
}

WallMesh& MeshOf(GameObject* object)
{
  return *object->GetComponent<WallMesh>();
}
}

TEST(WallMeshGenerator, ARoomIsCutIntoChunksThatTheQuadTreeFollows)
{
  // 25 x 12 tiles of floor (grid given as is): 26 x 13 corners, chunks at
  // columns 0, 10, 20 and rows 0, 10.  Floor only: the lower objects get no
  // triangles and go; one object per chunk is kept.
  Scene scene;
  WallMeshGenerator& generator = scene.Generator();
  Tiles tiles(12, std::vector<int32_t>(25, 1));
  generator.BuildGrid(tiles, Math::Vector2D(2.0f, 3.0f), 4.0f, 10.0f);

  EXPECT_EQ(generator.GetRoomExtent().x, 25.0f);
  EXPECT_EQ(generator.GetRoomExtent().y, 14.0f);
  EXPECT_EQ(generator.GetRoomExtent().z, 12.0f);
  ASSERT_EQ(generator.GetCorners().size(), 13u);
  ASSERT_EQ(generator.GetCorners()[0].size(), 26u);

  // The tree is centred on the origin by corners, not tiles: 26 * 2 / 2 gives x = -26 and 13 * 3 /
  // 2 gives z = -19.5. Its y is the middle of the height from -4 to 10, so 3. A cell is one full
  // chunk of 10 tiles: 10 * 2 = 20 by 10 * 3 = 30, and 14 high.
  const Graphics::QuadTree& tree = scene.Tree();
  EXPECT_EQ(tree.m_Rows, 2);
  EXPECT_EQ(tree.m_Columns, 3);
  EXPECT_FLOAT_EQ(tree.m_GridOrigin.x, -26.0f);
  EXPECT_FLOAT_EQ(tree.m_GridOrigin.y, 3.0f);
  EXPECT_FLOAT_EQ(tree.m_GridOrigin.z, -19.5f);
  EXPECT_FLOAT_EQ(tree.m_CellSize.x, 20.0f);
  EXPECT_FLOAT_EQ(tree.m_CellSize.y, 14.0f);
  EXPECT_FLOAT_EQ(tree.m_CellSize.z, 30.0f);
  EXPECT_TRUE(tree.HasTree());

  // The kept objects in chunk order, each placed at its chunk's centre with
  // the full chunk's scale (also the narrower last ones).
  const auto& created = generator.GetCreatedObjects();
  ASSERT_EQ(created.size(), 6u);
  // The tree's origin plus half a cell, then one cell further each time: -26 + 10 = -16, 4, 24 and
  // -19.5 + 15 = -4.5, 25.5.
  const float xs[] = {-16.0f, 4.0f, 24.0f};
  const float zs[] = {-4.5f, 25.5f};
  // Chunks run along the columns first: k = 4 is column 1 of row 1, hence x = 4 and z = 25.5.
  for (size_t k = 0; k < created.size(); ++k)
  {
    SCOPED_TRACE(k);
    const Transform& transform = *created[k]->GetComponent<Transform>();
    EXPECT_FLOAT_EQ(transform.m_Position.x, xs[k % 3]);
    EXPECT_FLOAT_EQ(transform.m_Position.y, 0.0f);
    EXPECT_FLOAT_EQ(transform.m_Position.z, zs[k / 3]);
    EXPECT_FLOAT_EQ(transform.m_Scale.x, 20.0f);
    EXPECT_FLOAT_EQ(transform.m_Scale.y, 20.0f);
    EXPECT_FLOAT_EQ(transform.m_Scale.z, 30.0f);
    EXPECT_TRUE(MeshOf(created[k]).HasGeneratedModel());
    EXPECT_FALSE(MeshOf(created[k]).GetVertices().empty());
  }
  // The generator, its six kept objects; the six lower ones are gone.
  EXPECT_EQ(scene.LiveObjects(), 7u);
}

TEST(WallMeshGenerator, PitsGetALowerObjectBelowTheFloor)
{
  Scene scene;
  WallMeshGenerator& generator = scene.Generator();
  Tiles tiles = RingedFloor(4, 4);
  // These two tiles give the lower pass its triangles, so its object is kept. The 7 x 7 corners
  // fit in one chunk: the upper object is created[0], the lower created[1].
  tiles[2][2] = 2;
  tiles[2][3] = 3;
  generator.BuildGrid(tiles, Math::Vector2D(1.0f, 1.0f), 6.0f, 10.0f);
  const auto& created = generator.GetCreatedObjects();
  ASSERT_EQ(created.size(), 2u);
  const Transform& lower = *created[1]->GetComponent<Transform>();
  // With a depth of 6 the lower object sits at -6 and is scaled by 12. A local y of 0 is then at
  // -6 and one of 0.5 at 12 * 0.5 - 6 = 0; the bounds below leave a margin around that range.
  EXPECT_FLOAT_EQ(lower.m_Position.y, -6.0f);
  EXPECT_FLOAT_EQ(lower.m_Scale.y, 12.0f);
  for (const Math::Point3D& point : MeshOf(created[1]).GetVertices())
  {
    ASSERT_GE(point.y, -0.2f);
    ASSERT_LE(point.y, 0.6f);
  }
}

TEST(WallMeshGenerator, TheSameSeedGivesTheSameVertices)
{
  // With the ring these are 17 x 12 corners, more than one chunk of 10 in both directions, so
  // several objects are compared.
  const Tiles tiles = [] {
    Tiles room = RingedFloor(14, 9);
    room[3][4] = 2;
    room[5][9] = 0;
    room[7][12] = 3;
    return room;
  }();
  // A fresh scene and generator for each run leave the seed as the only input that differs. The
  // floats are copied out because the meshes go with the scene.
  const auto build = [&](unsigned seed) {
    Scene scene;
    WallMeshGenerator& generator = scene.Generator(seed);
    generator.BuildGrid(tiles, Math::Vector2D(1.0f, 1.0f), 10.0f, 10.0f);
    std::vector<float> values;
    for (GameObject* object : generator.GetCreatedObjects())
      for (const Math::Point3D& point : MeshOf(object).GetVertices())
        values.insert(values.end(), {point.x, point.y, point.z});
    return values;
  };
  const std::vector<float> first = build(1234u);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, build(1234u));
  EXPECT_NE(first, build(4321u));
}

TEST(WallMeshGenerator, AnEmptyGridBuildsNothing)
{
  // No rows, one empty row, and an empty first row before a filled one: the last counts as empty
  // too, though it holds tiles.
  for (const Tiles& tiles : {Tiles{}, Tiles{{}}, Tiles{{}, {1, 1}}})
  {
    Scene scene;
    WallMeshGenerator& generator = scene.Generator();
    generator.BuildGrid(tiles, Math::Vector2D(1.0f, 1.0f), 10.0f, 10.0f);
    EXPECT_TRUE(generator.GetCreatedObjects().empty());
    EXPECT_TRUE(generator.GetCorners().empty());
    EXPECT_EQ(scene.LiveObjects(), 1u);
    EXPECT_EQ(scene.Tree().m_Rows, 0);
  }
}

TEST(WallMeshGenerator, ACopyContinuesTheSameRandomSequence)
{
  Scene scene;
  WallMeshGenerator& generator = scene.Generator(77u);
  // Moves past the start of the sequence, so a copy that took over the seed but not the engine's
  // state would give another number.
  generator.GetGenerator().discard(5);
  const std::unique_ptr<Component> copy = generator.Clone();
  auto& twin = static_cast<WallMeshGenerator&>(*copy);
  EXPECT_EQ(twin.GetGenerator()(), generator.GetGenerator()());
}

TEST(WallMesh, TheGeneratedModelIsNamedAfterTheObjectAndGoesWithIt)
{
  Scene scene;
  GameObject* object = scene.Add(std::make_unique<WallMesh>());
  WallMesh& mesh = MeshOf(object);
  // The object's id makes the name, so it is known before there is a model to look up.
  const std::string name = "WallMesh" + std::to_string(object->GetId());
  EXPECT_EQ(mesh.GetModelName(), name);
  // Writing the name changes nothing.
  mesh.SetModel("box");
  EXPECT_EQ(mesh.GetModelName(), name);

  // A one-tile floor room: 4 x 4 corners; the whole grid in the upper pass.
  const Tiles tiles = RingedFloor(1, 1);
  Scene builder;
  WallMeshGenerator& generator = builder.Generator(5489u, 3);
  generator.BuildGrid(tiles, Math::Vector2D(1.0f, 1.0f), 10.0f, 10.0f);
  const CornerGrid& corners = generator.GetCorners();

  // Ranges of one column or row, or none, make nothing.
  EXPECT_FALSE(mesh.CreateMesh(corners, 0, 0, 1, 4, true));
  EXPECT_FALSE(mesh.CreateMesh(corners, 0, 2, 4, 3, true));
  EXPECT_FALSE(mesh.CreateMesh(corners, 0, 0, 4, 4, false));
  EXPECT_FALSE(mesh.HasGeneratedModel());
  EXPECT_EQ(Models().FindModel(name), nullptr);

  // Starts before the grid are cut to 0: the vertex count below is that of all 4 x 4 corners.
  ASSERT_TRUE(mesh.CreateMesh(corners, -2, -1, 4, 4, true));
  const Graphics::Model* model = Models().FindModel(name);
  ASSERT_NE(model, nullptr);
  // 18 surface triangles and four walls of 2 steps of two triangles.
  EXPECT_EQ(model->GetVertices().size(), 3u * (18u + 4u * 4u));
  EXPECT_TRUE(model->GetIndices().empty());
  EXPECT_EQ(mesh.m_DrawCount, model->GetVertices().size());
  EXPECT_EQ(mesh.m_DrawMode, 1u);
  EXPECT_EQ(mesh.GetModel(), model);
  EXPECT_EQ(mesh.GetModelId(), model->GetId());

  // A copy of the mesh on another object owns no model: its end leaves the
  // original's model alone.
  GameObject* other = scene.Add(mesh.Clone());
  EXPECT_FALSE(MeshOf(other).HasGeneratedModel());
  EXPECT_EQ(MeshOf(other).GetModel(), nullptr);
  scene.Space().DestroyObject(other);
  scene.LiveObjects();
  EXPECT_EQ(Models().FindModel(name), model);

  scene.Space().DestroyObject(object);
  scene.LiveObjects();
  EXPECT_EQ(Models().FindModel(name), nullptr);
}

TEST(WallMesh, RegistrationsAreVisibleToScriptsAndFiles)
{
  const Meta::Data& gameObject = Meta::TypeOf<GameObject>();
  for (const char* property : {"Wall", "WallMesh", "WallMeshGenerator"})
    EXPECT_NE(gameObject.GetProperty(property), nullptr) << property;
  const Meta::Data& generator = Meta::TypeOf<WallMeshGenerator>();
  // The lookup goes by string, GuassDev spelled just so; renaming a registered member fails here
  // and breaks the scripts that use it.
  for (const char* member : {"WallPoints", "FloorRandomMin", "FloorRandomMax", "WallRandomMin",
                             "WallRandomMax", "PitRandomMin", "PitRandomMax", "GuassDev"})
    EXPECT_NE(generator.GetMember(member), nullptr) << member;
  const Meta::Data& wallMesh = Meta::TypeOf<WallMesh>();
  EXPECT_NE(wallMesh.GetMethod("CreateMesh"), nullptr);
  EXPECT_NE(wallMesh.GetMethod("GetVertices"), nullptr);
  for (const char* type : {"Wall", "WallMesh", "WallMeshGenerator"})
    EXPECT_NE(Component::FindComponentType(type), nullptr) << type;
  EXPECT_EQ(Component::GetDependencies("WallMesh"), std::vector<std::string>{"Transform"});
}

namespace
{
using TestSupport::EvalInLuaSystem;

// Pushes the bare pointer under the class key of GameObject. Lua neither owns the object nor keeps
// it alive, so the global has to be cleared before the object goes.
void SetGlobal(const char* name, GameObject* object)
{
  lua_State* L = LuaSystem::Get().GetState();
  luabridge::UserdataPtr::push(L, static_cast<void*>(object),
                               luabridge::ClassKey<GameObject>::classKey());
  lua_setglobal(L, name);
}
}

TEST(WallScripts, ScriptsReachTheGeneratorsSettingsAndTheWallMesh)
{
  Scene scene;
  GameObject* generatorObject = scene.Add(std::make_unique<WallMeshGenerator>());
  GameObject* meshObject = scene.Add(std::make_unique<WallMesh>());
  GameObject* wallObject = scene.Add(std::make_unique<Wall>());
  EvalInLuaSystem("0");
  SetGlobal("gen", generatorObject);
  SetGlobal("wm", meshObject);
  SetGlobal("wall", wallObject);

  EXPECT_EQ(EvalInLuaSystem("gen.WallMeshGenerator.WallPoints"), "10");
  // EvalInLuaSystem is given an expression, so the statements are wrapped in a function called at
  // once. The checks on the C++ side then show that the component itself was changed, not a copy.
  EXPECT_EQ(EvalInLuaSystem(
              "(function() local g = gen.WallMeshGenerator; g.WallPoints = 4; g.GuassDev = 0.5; "
              "g.PitRandomMax = Vector3D(1, 2, 3); return g.GuassDev end)()"),
            "0.5");
  const WallMeshGenerator& generator = *generatorObject->GetComponent<WallMeshGenerator>();
  EXPECT_EQ(generator.m_WallPoints, 4);
  EXPECT_EQ(generator.m_PitRandomMax.z, 3.0f);

  const std::string name = "WallMesh" + std::to_string(meshObject->GetId());
  EXPECT_EQ(EvalInLuaSystem("wm.WallMesh.Model"), name);
  // Assigning Model from a script raises no error and has no effect, just like SetModel in C++.
  EXPECT_EQ(
    EvalInLuaSystem("(function() wm.WallMesh.Model = 'box'; return wm.WallMesh.Model end)()"),
    name);
  EXPECT_EQ(EvalInLuaSystem("type(wm.WallMesh.CreateMesh)"), "function");
  EXPECT_EQ(EvalInLuaSystem("type(wm.WallMesh.GetVertices)"), "function");

  EXPECT_EQ(EvalInLuaSystem("wall.Wall ~= nil and wm.Wall == nil and wall.WallMesh == nil"),
            "true");
  // Cleared while the scene is still alive, because these globals are bare pointers to its
  // objects.
  EvalInLuaSystem("(function() gen = nil; wm = nil; wall = nil end)()");
}

TEST(WallMesh, EveryLogicUpdateOutlinesTheBoxOnItsChannel)
{
  Scene scene;
  GameObject* object = scene.Add(std::make_unique<WallMesh>());
  Transform& transform = *object->GetComponent<Transform>();
  transform.m_Position = Math::Point3D(3.0f, 0.0f, -2.0f);
  transform.m_Scale = Math::Vector3D(10.0f, 20.0f, 10.0f);
  Graphics::DebugDraw& debug = Graphics::DebugDraw::Get();
  debug.ClearAll();

  GenericEvent::LogicUpdate update(0.016f, 1.0f);
  // With the channel off the update adds no box, yet the channel must be listed, since at() throws
  // for a missing key.
  Graphics::DebugDraw::DebugMode(false, "WallMesh");
  scene.Space().GetEventManager().SendEvent("LogicUpdate", &update);
  EXPECT_TRUE(debug.GetChannels().at("WallMesh").Wireframes.empty());

  Graphics::DebugDraw::DebugMode(true, "WallMesh");
  scene.Space().GetEventManager().SendEvent("LogicUpdate", &update);
  const auto& boxes = debug.GetChannels().at("WallMesh").Wireframes;
  ASSERT_EQ(boxes.size(), 1u);
  // The unit box scaled to the object's box and moved to its position.
  EXPECT_FLOAT_EQ(boxes[0].World.m[0][0], 10.0f);
  EXPECT_FLOAT_EQ(boxes[0].World.m[1][1], 20.0f);
  EXPECT_FLOAT_EQ(boxes[0].World.m[3][0], 3.0f);
  EXPECT_FLOAT_EQ(boxes[0].World.m[3][2], -2.0f);
  EXPECT_EQ(boxes[0].Colour.r, 1.0f);

  // Gone with its object.
  debug.ClearAll();
  scene.Space().DestroyObject(object);
  scene.LiveObjects();
  scene.Space().GetEventManager().SendEvent("LogicUpdate", &update);
  EXPECT_TRUE(debug.GetChannels().at("WallMesh").Wireframes.empty());
  Graphics::DebugDraw::DebugMode(false, "WallMesh");
}
