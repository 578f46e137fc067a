// The graphics space: drawables in the quad tree, picking along the screen
// ray, plane intersections, lights copied into the light manager, particle
// systems, and registrations that must leave nothing dangling.
#include "SceneTestSupport.h"

#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/LightManager.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/ParticleManager.h"
#include "graphics/ParticleSystem.h"
#include "graphics/QuadTree.h"
#include "graphics/RenderQueue.h"
#include "graphics/Renderable.h"
#include "graphics/SceneSources.h"
#include "math/Matrix4x4.h"
#include "particles/GpuParticleEmitter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using Graphics::GraphicsSpace;

namespace
{
// Checks a GraphicsSpace through what it leaves in its neighbours: the quad tree, the render
// queue, the light manager and the particle manager. Fake drawables and transforms are owned by
// the tests and registered by raw pointer, so many tests destroy an object and then run Update or
// Collect to show that no entry still refers to it. Changes to transforms, visibility, lights and
// queued destructions take effect at the next Update, which is why Update stands between a change
// and its check. The engine's light manager, particle manager and shader globals are reached
// through SceneTest::Engine(), not owned by the fixture.
const Math::Matrix4x4 kSeeAll =
  Math::MatrixOrthographicOffCenter(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);

// A space of its own render queue, with a 4 x 4 grid of 10-unit cells.
class SpaceFixture : public ::testing::Test
{
protected:
  // Runs after the fixture's members are constructed, so m_Space and its tree already exist. The
  // grid starts at -20 and has four cells of 10 each way, which covers -20 to 20 on x and z.
  void SetUp() override
  {
    SceneTest::Engine();
    Graphics::QuadTree& tree = *m_Space.GetQuadTree();
    tree.m_GridOrigin = Math::Point3D(-20.0f, -5.0f, -20.0f);
    tree.m_CellSize = Math::Vector3D(10.0f, 10.0f, 10.0f);
    tree.m_Rows = 4;
    tree.m_Columns = 4;
    // Build takes no arguments and has only the fields above to go by, so it comes after them and
    // before the first Add.
    tree.Build();
  }

  // Owns what the space only points at. Both parts live on the heap, so their addresses stay the
  // same when m_Objects grows and moves its elements.
  struct Object
  {
    std::unique_ptr<SceneTest::FakeDrawable> drawable;
    std::unique_ptr<Transform> transform;
  };

  // Registers a drawable under the given id and keeps it in m_Objects. The returned reference
  // stays valid over later calls, because only the unique_ptr moves and not the drawable.
  SceneTest::FakeDrawable& Add(unsigned id, const Math::Point3D& at, float hitDistance = 1.0f)
  {
    Object object;
    object.drawable = std::make_unique<SceneTest::FakeDrawable>(id);
    object.drawable->hitDistance = hitDistance;
    // Cleared so that an Update does not resolve a program for this drawable unless a test sets
    // the flag itself.
    object.drawable->selection.Changed = false;
    object.transform = std::make_unique<Transform>();
    object.transform->m_Position = at;
    m_Space.AddGraphicsComponent(static_cast<int32_t>(id), object.drawable.get(),
                                 object.transform.get());
    m_Objects.push_back(std::move(object));
    return *m_Objects.back().drawable;
  }

  // Flattens the queue's batches into one list of the drawables collected for kSeeAll, so a test
  // can compare exactly who is drawn, duplicates included.
  std::vector<const Graphics::Drawable*> Collected()
  {
    m_Queue.Collect(kSeeAll, Math::Point3D());
    std::vector<const Graphics::Drawable*> found;
    for (const auto& batch : m_Queue.GetBatches())
      for (const auto& instance : batch.second.Instances)
        found.push_back(instance.Component);
    return found;
  }

  // The order of these members matters: the space is constructed with the queue, so the queue
  // comes first. Destruction runs backwards: the objects go first, then the space, then the queue.
  Graphics::RenderQueue m_Queue;
  GraphicsSpace m_Space{m_Queue};
  std::vector<Object> m_Objects;
};
}

TEST_F(SpaceFixture, PickTakesTheNearestHitInFrontOfTheRay)
{
  struct Case
  {
    const char* what;
    std::vector<std::pair<Math::Point3D, float>> objects; // centre, hit distance; ids from 1
    unsigned picked;                                      // 0: nothing
  };
  // In "nearer by its hit" object 1 hits at 9, and object 2's centre at 8 is still nearer than
  // that, so it is asked and wins with 4. In the next row the best hit is 4 and the other centre
  // lies at 10, so its hit of 1 never counts.
  const Case cases[] = {
    {"nearer of two", {{{0, 0, 5}, 4.5f}, {{0, 0, 10}, 9.5f}}, 1},
    {"nearer by its hit", {{{0, 0, 5}, 9.0f}, {{0, 0, 8}, 4.0f}}, 2},
    // A centre farther than the best hit so far is not asked.
    {"centre beyond the best hit", {{{0, 0, 5}, 4.0f}, {{0, 0, 10}, 1.0f}}, 1},
    {"equal hits: lower id", {{{0, 0, 5}, 4.0f}, {{0, 0, 8}, 4.0f}}, 1},
    {"behind the origin", {{{0, 0, -5}, 5.0f}}, 0},
    {"hit behind the origin", {{{0, 0, 3}, -2.0f}}, 0},
    {"at the origin", {{{0, 0, 0}, 0.0f}}, 1},
    {"beside the ray", {{{0.9f, 0, 5}, 5.0f}}, 0}, // unit scale: radius 0.866
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A fresh queue and space for each row, so ids restart at 1 and nothing of the previous row
    // can be picked.
    Graphics::RenderQueue queue;
    GraphicsSpace space(queue);
    std::vector<Object> objects;
    unsigned id = 1;
    for (const auto& entry : c.objects)
    {
      Object object;
      object.drawable = std::make_unique<SceneTest::FakeDrawable>(id);
      object.drawable->hitDistance = entry.second;
      object.transform = std::make_unique<Transform>();
      object.transform->m_Position = entry.first;
      space.AddGraphicsComponent(static_cast<int32_t>(id++), object.drawable.get(),
                                 object.transform.get());
      objects.push_back(std::move(object));
    }
    GameObject* picked = space.PickAlong(Math::Point3D(0, 0, 0), Math::Vector3D(0, 0, 1));
    // A null pick is read as 0, which no object has because ids start at 1.
    EXPECT_EQ(picked ? picked->GetId() : 0u, c.picked);
  }
}

TEST_F(SpaceFixture, PickAsksOnlyDrawablesWhoseSphereTheRayPasses)
{
  // Scale (2, 2, 2): the sphere's radius is the square root of 3.
  SceneTest::FakeDrawable& inside = Add(1, {1.7f, 0.0f, 5.0f});
  SceneTest::FakeDrawable& outside = Add(2, {-1.75f, 0.0f, 5.0f});
  for (Object& object : m_Objects)
    object.transform->m_Scale = Math::Vector3D(2.0f, 2.0f, 2.0f);
  // The drawable refuses the hit, so the pick ends with nothing, while its counter still shows
  // that it was asked.
  inside.hits = false;
  EXPECT_EQ(m_Space.PickAlong(Math::Point3D(), Math::Vector3D(0, 0, 1)), nullptr);
  EXPECT_EQ(inside.rayTests, 1);
  EXPECT_EQ(outside.rayTests, 0);
}

TEST_F(SpaceFixture, TheScreenRayAndThePlaneIntersections)
{
  // A camera at (0, 10, 0) looking straight down.
  const Math::Matrix4x4 view =
    Math::MatrixLookAt(Math::Point3D(0, 10, 0), Math::Point3D(0, 0, 0), Math::Vector3D(0, 0, -1));
  // 45 degrees turned into radians, about 0.785, with the aspect ratio of the 800 by 600 screen
  // used below.
  const Math::Matrix4x4 projection =
    Math::MatrixPerspectiveFov(45.0f * 0.017453292f, 800.0f / 600.0f, 0.1f, 1000.0f);
  Math::Point3D origin;
  Math::Vector3D direction;
  // Pixel (400, 300) is the middle of the screen, so the ray follows the camera's view axis. The
  // origin is expected at y = 10, the camera itself, and not on the near plane at 9.9.
  GraphicsSpace::ScreenRay(400, 300, 800, 600, projection, view, origin, direction);
  EXPECT_NEAR(origin.y, 10.0f, 1e-4f);
  EXPECT_NEAR(direction.y, -1.0f, 1e-5f);

  const Math::Vector3D x(1, 0, 0);
  const Math::Vector3D z(0, 0, 1);
  const Math::Point3D onPlane =
    GraphicsSpace::PlaneIntersection(origin, direction, Math::Point3D(0, 2, 0), x, z);
  // The ray falls 8 units, from y = 10 to the plane through (0, 2, 0) that x and z span.
  EXPECT_NEAR(onPlane.x, 0.0f, 1e-4f);
  EXPECT_NEAR(onPlane.y, 2.0f, 1e-4f);
  EXPECT_NEAR(onPlane.z, 0.0f, 1e-4f);
  // Along the horizon, or up at a plane below: no intersection.
  const Math::Point3D along =
    GraphicsSpace::PlaneIntersection(origin, Math::Vector3D(1, 0, 0), Math::Point3D(0, 2, 0), x, z);
  const Math::Point3D up =
    GraphicsSpace::PlaneIntersection(origin, Math::Vector3D(0, 1, 0), Math::Point3D(0, 2, 0), x, z);
  // A missing intersection is told by FLT_MAX in the returned point, so a caller has to test for
  // it before using the position.
  for (const Math::Point3D& none : {along, up})
    EXPECT_EQ(none.x, FLT_MAX);
  // The vertical plane z = -3 seen from a camera looking along -z.
  const Math::Point3D wall =
    GraphicsSpace::PlaneIntersection(Math::Point3D(1, 2, 5), Math::Vector3D(0, 0, -1),
                                     Math::Point3D(0, 0, -3), x, Math::Vector3D(0, 1, 0));
  // From z = 5 the ray travels 8 units to z = -3, and x stays at 1 because the direction has no x
  // part.
  EXPECT_FLOAT_EQ(wall.z, -3.0f);
  EXPECT_FLOAT_EQ(wall.x, 1.0f);

  // Through the engine's camera and the window's centre pixel.
  Graphics::GlobalShaderVariables& globals = SceneTest::Engine().GetGlobalShaderVariables();
  // GetXZPlaneIntersection and Pick receive pixels but no matrices, so the projection and camera
  // must be stored in the engine's globals before either is called.
  globals.SetPerspective(projection);
  globals.SetCamera(view, Math::Point3D(0, 10, 0), Math::Vector3D(0, -1, 0));
  const int width = ::Window::Get().GetWidth();
  const int height = ::Window::Get().GetHeight();
  const Math::Point3D centre = m_Space.GetXZPlaneIntersection(width / 2, height / 2, 1.0f);
  EXPECT_NEAR(centre.y, 1.0f, 1e-3f);
  // Halving an odd width drops half a pixel. An even width therefore accepts -0.1 to 0.1, an odd
  // one 0 to 0.2.
  EXPECT_NEAR(centre.x, width % 2 ? 0.1f : 0.0f, 0.1f);
  // The hit distance of 10 matches the way from the camera at y = 10 down to the object at the
  // origin.
  Add(7, {0.0f, 0.0f, 0.0f}, 10.0f);
  GameObject* picked = m_Space.Pick(width / 2, height / 2);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->GetId(), 7u);
}

TEST_F(SpaceFixture, ASecondDrawableOfAnObjectReplacesTheFirstsTreeEntry)
{
  SceneTest::FakeDrawable& first = Add(3, {5.0f, 0.0f, 5.0f});
  // The second drawable of object 3 (reported) takes the entry.
  auto second = std::make_unique<SceneTest::FakeDrawable>(3);
  second->selection.Changed = false;
  // Same id and same transform as the first drawable, so only the drawable behind the entry
  // changes.
  m_Space.AddGraphicsComponent(3, second.get(), m_Objects[0].transform.get());
  // The first drawable goes away without unregistering (its entry is gone).
  m_Objects[0].drawable.reset();
  (void)first;
  // Update visits the registered drawables; had the space kept the first one's pointer, it would
  // now read freed memory.
  m_Space.Update(0.016f);
  EXPECT_EQ(Collected(), (std::vector<const Graphics::Drawable*>{second.get()}));

  // Removing the object leaves nothing of it in the tree.
  m_Space.RemoveGraphicsComponent(3);
  second.reset();
  m_Space.Update(0.016f);
  EXPECT_TRUE(Collected().empty());
  // A radius of 100 reaches beyond the whole 40 by 40 grid, so an entry left in any cell would
  // show up here.
  EXPECT_TRUE(m_Space.GetQuadTree()->GetObjectsInRadius(Math::Point3D(5, 0, 5), 100.0f).empty());
}

TEST_F(SpaceFixture, UpdateMovesDrawablesAndResolvesChangedPrograms)
{
  SceneTest::FakeDrawable& mover = Add(1, {5.0f, 0.0f, 5.0f});
  int resolved = 0;
  // Counts the requests and returns no program; the test needs only to know how often the space
  // asks.
  m_Queue.SetProgramResolver([&](const Graphics::ShaderSelection&) {
    ++resolved;
    return nullptr;
  });
  mover.selection.Changed = true;
  m_Objects[0].transform->m_Position = Math::Point3D(-15.0f, 0.0f, -15.0f);
  m_Objects[0].transform->m_Offset = Math::Point3D(1.0f, 0.0f, 0.0f);
  mover.visible = false;
  m_Space.Update(0.016f);
  // The drawable is hidden by now, yet its program is resolved once and the flag is cleared, so
  // the next Update would not ask again.
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(mover.selection.ChangeCount, 1u);
  EXPECT_FALSE(mover.selection.Changed);
  const Graphics::QuadTree::Entry& entry = m_Space.GetQuadTree()->GetEntry(mover.slot);
  // The entry holds position plus offset: -15 + 1 = -14.
  EXPECT_FLOAT_EQ(entry.Position.x, -14.0f);
  EXPECT_EQ(entry.Visible, 0);
  // kSeeAll contains the position, so it is the visibility flag alone that keeps the drawable out.
  EXPECT_TRUE(Collected().empty());
}

TEST_F(SpaceFixture, LightsAreCopiedIntoTheirSlotsAndFreedOnce)
{
  Graphics::LightManager& manager = SceneTest::Engine().GetLightManager();
  Graphics::LightSettings light;
  light.Type = 3;
  light.Range = 12.0f;
  light.Diffuse = Math::Color(0.5f, 0.25f, 1.0f, 1.0f);
  light.Offset = Math::Vector3D(0.0f, 2.0f, 0.0f);
  Transform transform;
  transform.m_Position = Math::Point3D(1.0f, 1.0f, 1.0f);
  m_Space.AddLight(&light, &transform);
  // Lights are keyed by the address of their settings, so adding the same one again finds its
  // entry and keeps the slot.
  const uint32_t slot = m_Space.GetLights().at(&light).Slot;
  m_Space.AddLight(&light, &transform);
  EXPECT_EQ(m_Space.GetLights().at(&light).Slot, slot);

  m_Space.Update(0.016f);
  const Graphics::LightRecord& record = manager.GetLight(slot);
  EXPECT_EQ(record.Type, 3u);
  EXPECT_FLOAT_EQ(record.Range, 12.0f);
  EXPECT_FLOAT_EQ(record.Diffuse[1], 0.25f);
  // The transform's y of 1 plus the light's own offset of 2.
  EXPECT_FLOAT_EQ(record.Position[1], 3.0f);

  m_Space.RemoveLight(&light);
  EXPECT_EQ(manager.GetLight(slot).Type, 0u);
  EXPECT_TRUE(m_Space.GetLights().empty());
  // A second removal is reported and changes nothing.
  m_Space.RemoveLight(&light);
  // The next allocation returns the same slot, which shows that it was really released. It is
  // freed again because the manager belongs to the engine and outlives this test.
  EXPECT_EQ(manager.AllocateLight(), slot);
  manager.FreeLight(slot);
}

namespace
{
// The least a Renderable needs to be filed and updated by the space. It counts its updates, so a
// test can see both a forgotten entry and a doubled one.
class TestRenderable : public Renderable
{
public:
  explicit TestRenderable(GameObject* owner) { SetOwner(owner); }
  ~TestRenderable() override = default;
  void SetVisible(const bool& visible) override { StoreVisible(visible); }
  void Update(float) override { ++updates; }
  void Draw() override {}
  std::unique_ptr<Component> Clone() const override { return nullptr; }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Renderable>(); }
  int updates = 0;
};
}

TEST_F(SpaceFixture, ARenderableWhoseZOrderChangedLeavesNoStaleEntry)
{
  GameObject owner;
  owner.SetId(4);
  auto moved = std::make_unique<TestRenderable>(&owner);
  auto twin = std::make_unique<TestRenderable>(&owner);
  ASSERT_TRUE(m_Space.AddRenderable(moved.get()));
  // A second renderable of the same object and ZOrder is filed as well.
  EXPECT_TRUE(m_Space.AddRenderable(twin.get()));
  EXPECT_EQ(m_Space.GetDrawMap().at(0.0f).size(), 2u);
  // Nobody tells the space about the change; SetZOrder itself has to move the entry from the old
  // key to the new one.
  moved->SetZOrder(5.0f);
  EXPECT_EQ(m_Space.GetDrawMap().at(0.0f).count(moved.get()), 0u);
  EXPECT_EQ(m_Space.GetDrawMap().at(0.0f).count(twin.get()), 1u);
  EXPECT_EQ(m_Space.GetDrawMap().at(5.0f).count(moved.get()), 1u);
  m_Space.Update2D(0.0f);
  // Exactly one update each: a stale entry under 0 would have given the moved renderable two.
  EXPECT_EQ(moved->updates, 1);
  EXPECT_EQ(twin->updates, 1);
  // Back to the twin's ZOrder: both are filed there again.
  moved->SetZOrder(0.0f);
  EXPECT_EQ(m_Space.GetDrawMap().at(0.0f).size(), 2u);
  moved->SetZOrder(5.0f);
  // Destroyed after the change: found under its current ZOrder and removed.
  moved.reset();
  twin.reset();
  m_Space.Update2D(0.0f);
  // Looking up with at() needs the keys to remain after their last renderable has gone, otherwise
  // it throws.
  EXPECT_TRUE(m_Space.GetDrawMap().at(5.0f).empty());
  EXPECT_TRUE(m_Space.GetDrawMap().at(0.0f).empty());
}

TEST_F(SpaceFixture, ParticleSystemsAreCreatedByNameAndDestroyedByTheSpace)
{
  Graphics::ParticleManager& particles = SceneTest::Engine().GetParticleManager();
  {
    // The folder is needed only while the files are read and is gone at the end of the block,
    // before any system is created.
    const TestSupport::TemporaryFolder folder("eh-space-particles");
    // The system goes by the file's name, SceneFlame; the Flame block inside is its single
    // emitter, as the size check below confirms.
    folder.Write("SceneFlame.txt", "Flame { MaxParticles 3 ParticleSpawner { } }");
    particles.LoadParticleSystems(folder.Slash());
  }

  // An unknown name gives id 0, so 0 can stand for no system.
  EXPECT_EQ(m_Space.CreateParticleSystem("NoSuchSystem"), 0u);
  const uint32_t first = m_Space.CreateParticleSystem("SceneFlame");
  const uint32_t second = m_Space.CreateParticleSystem("SceneFlame");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(second, first + 1);
  ParticleSystem* system = m_Space.GetParticleSystem(first);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetGraphicsSpace(), &m_Space);
  EXPECT_EQ(system->GetEmitters().size(), 1u);
  EXPECT_EQ(m_Space.GetParticleSystem(12345), nullptr);

  m_Queue.Collect(kSeeAll, Math::Point3D());
  EXPECT_EQ(m_Queue.GetParticles().size(), 2u);
  // A forced destruction is carried out by the next Update.
  system->ForceDestroy();
  EXPECT_TRUE(system->IsDestroyed());
  m_Space.Update(0.016f);
  EXPECT_EQ(m_Space.GetParticleSystem(first), nullptr);
  EXPECT_NE(m_Space.GetParticleSystem(second), nullptr);
  // Counted after the first system has gone. Only the difference is compared, since the manager's
  // list may hold instances from elsewhere.
  size_t live = particles.GetInstances().size();
  // Takes effect at once, unlike ForceDestroy, which waits for Update.
  m_Space.DestroyParicles();
  EXPECT_EQ(m_Space.GetParticleSystem(second), nullptr);
  EXPECT_EQ(particles.GetInstances().size(), live - 1);
}

namespace
{
// A global, because the emitters that do the counting are clones inside the particle systems and
// out of the test's reach.
int g_EmitterUpdates = 0;

// Stands in for the real emitter and only counts. Clone must return this same type, or the systems
// created from the loaded one would not be counted.
class CountingEmitter : public ParticleEmitter
{
public:
  std::unique_ptr<ParticleEmitter> Clone() const override
  {
    auto copy = std::make_unique<CountingEmitter>();
    copy->m_Name = m_Name;
    return copy;
  }
  void Update(float) override { ++g_EmitterUpdates; }
};
}

TEST(GraphicsSpacePause, APausedSpaceHoldsItsParticlesButStillDestroysQueuedOnes)
{
  SceneTest::Engine();
  // Set before loading, because the emitters are made by the factory while the file is read.
  ParticleSystem::SetEmitterFactory([] { return std::make_unique<CountingEmitter>(); });
  {
    const TestSupport::TemporaryFolder folder("eh-pause-particles");
    folder.Write("PauseSmoke.txt", "Puff { }");
    Graphics::GraphicsEngine::Get().GetParticleManager().LoadParticleSystems(folder.Slash());
  }
  // Ends the use of the counting factory as soon as loading is done. The systems created below
  // still count, since their emitters are cloned from the loaded ones.
  GpuParticleEmitter::InstallFactory();

  Engine::Space space(0);
  space.AddSystem(std::make_unique<GraphicsSpace>(), &Meta::TypeOf<GraphicsSpace>());
  GraphicsSpace& graphics = *space.GetSystem<GraphicsSpace>();
  const uint32_t kept = graphics.CreateParticleSystem("PauseSmoke");
  const uint32_t doomed = graphics.CreateParticleSystem("PauseSmoke");
  g_EmitterUpdates = 0;
  graphics.Update(0.016f);
  // Two systems with one emitter each.
  EXPECT_EQ(g_EmitterUpdates, 2);

  space.SetLogicPause(true);
  graphics.GetParticleSystem(doomed)->ForceDestroy();
  graphics.Update(0.016f);
  // Still 2 after an Update under pause: no emitter advanced, although the queued destruction was
  // carried out.
  EXPECT_EQ(g_EmitterUpdates, 2);
  EXPECT_EQ(graphics.GetParticleSystem(doomed), nullptr);
  EXPECT_NE(graphics.GetParticleSystem(kept), nullptr);
}

// A ray straight at the built-in box runs parallel to its side faces: those
// triangles are skipped, and the hit is the near face.
TEST(PickModels, ARayStraightAtTheBoxHitsItsNearFace)
{
  Graphics::Model* box = SceneTest::Engine().GetModelManager().GetModel("box");
  ASSERT_NE(box, nullptr);
  struct Case
  {
    Math::Point3D origin;
    Math::Vector3D direction;
    float distance;
  };
  // The box reaches 0.5 from its centre on each axis, so the distances are 5 - 0.5, 3 - 0.5 and 2
  // - 0.5.
  const Case cases[] = {
    {{0, 0, 5}, {0, 0, -1}, 4.5f},
    {{0, 3, 0}, {0, -1, 0}, 2.5f},
    {{-2, 0, 0}, {1, 0, 0}, 1.5f},
  };
  for (const Case& c : cases)
  {
    float distance = 0.0f;
    ASSERT_TRUE(box->RayIntersect(distance, c.origin, c.direction));
    EXPECT_FLOAT_EQ(distance, c.distance);
  }
}
