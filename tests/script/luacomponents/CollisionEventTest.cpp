// Contact events of the physics step reach script components as objects of
// their classes, with the other object's id and the normal towards it.
#include "LuaComponentTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/ColliderArc.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSystem.h"

#include <gtest/gtest.h>

using namespace LuaComponentTest;

namespace
{
// The space takes ownership of the finished object, so the returned pointer is only borrowed and
// must not be used once the object is destroyed and collected. The list holds group numbers of
// other bodies, and it decides which kind of contact event a pair gets.
GameObject* Ball(Engine::Space& space, float x, int group, std::vector<int> list)
{
  auto object = std::make_unique<GameObject>();
  auto transform = std::make_unique<Transform>();
  transform->m_Position = {x, 0, 0};
  object->AddComponent(std::move(transform));
  auto body = std::make_unique<PhysicsBody>();
  body->SetGroup(group);
  body->SetList(list);
  object->AddComponent(std::move(body));
  object->AddComponent(std::make_unique<ColliderSphere>());
  GameObject* placed = space.AddObject(std::move(object), true);
  // The script component is added by its name, and only after the space has taken the object.
  placed->AddComponent("Bumper");
  return placed;
}

TEST(CollisionEvents, ScriptHandlersReadIdAndNormal)
{
  Engine::Space& level = Level();
  // The level may already have a physics system, so one is added only when the lookup finds none.
  if (!level.GetSystem<PhysicsSystem>())
    level.AddSystem(std::make_unique<PhysicsSystem>(), &Meta::TypeOf<PhysicsSystem>());
  PhysicsSystem& physics = *level.GetSystem<PhysicsSystem>();

  // Each pair stands 1.5 apart and the pairs are about 100 apart, so only a with b and c with d
  // touch. Group 2 in a's list is enough to make the first pair a Collision although b's list is
  // empty; c and d list nothing and get DiffGroupCollision.
  GameObject* a = Ball(level, 0.0f, 1, {2});
  GameObject* b = Ball(level, 1.5f, 2, {});
  GameObject* c = Ball(level, 100.0f, 3, {});
  GameObject* d = Ball(level, 101.5f, 4, {});
  ASSERT_EQ(RunLua("Bumps = {}"), "");
  // A step of zero seconds still finds the contacts, at the positions given above.
  physics.Update(0.0f);

  const std::string ida = std::to_string(a->GetId()), idb = std::to_string(b->GetId());
  const std::string idc = std::to_string(c->GetId()), idd = std::to_string(d->GetId());
  // Two touching pairs with one entry for each object of a pair make four.
  EXPECT_EQ(EvalLua("#Bumps"), "4");
  // The tree decides which of each pair comes first; the second's normal is
  // the first's negated.
  const std::string ab = "Collision " + ida + "->" + idb;
  const std::string ba = "Collision " + idb + "->" + ida;
  const std::string first = EvalLua("Bumps[1]"), second = EvalLua("Bumps[2]");
  // The texts are compared exactly, signs of zeros included: negating (1, 0, 0) gives (-1, -0,
  // -0), so the second entry of a pair shows "-0" where the first shows "0".
  EXPECT_TRUE((first == ab + " (1 0 0)" && second == ba + " (-1 -0 -0)") ||
              (first == ba + " (-1 0 0)" && second == ab + " (1 -0 -0)"))
    << first << " / " << second;
  const std::string cd = "DiffGroupCollision " + idc + "->" + idd;
  const std::string dc = "DiffGroupCollision " + idd + "->" + idc;
  const std::string third = EvalLua("Bumps[3]"), fourth = EvalLua("Bumps[4]");
  EXPECT_TRUE((third == cd + " (1 0 0)" && fourth == dc + " (-1 -0 -0)") ||
              (third == dc + " (-1 0 0)" && fourth == cd + " (1 -0 -0)"))
    << third << " / " << fourth;
  // Scripts receive the events but cannot make them.
  EXPECT_NE(RunLua("local e = Collision()"), "");

  for (GameObject* object : {a, b, c, d})
    object->Destroy();
  // After the collection the bodies must be gone from the physics system too, which leaves the
  // level without them for the next test.
  level.GarbageCollectObjects();
  EXPECT_TRUE(physics.GetBodies().empty());
}

TEST(PhysicsScripts, BodiesAndCollidersAreConfiguredFromScripts)
{
  Engine::Space& level = Level();
  GameObject* ball = Ball(level, 0.0f, 0, {});
  ball->AddComponent(std::make_unique<ColliderArc>());
  ball->AddComponent(std::make_unique<ColliderPlane>());
  lua_State* L = State();
  // The chunk finds the object through this global id.
  lua_pushinteger(L, static_cast<lua_Integer>(ball->GetId()));
  lua_setglobal(L, "ballId");
  // Duplicates count in the list: adding 1 twice, removing it once and adding 4 leaves {1, 4}, so
  // its length is 2 and List[2] is 4. The material is changed in a local and then assigned back.
  // The normal (0, 3, 0) reads back with y = 1, scaled to unit length. "seen" is global because
  // locals end with the chunk.
  ASSERT_EQ(RunLua("local o = Space.Level:GetGameObject(ballId)\n"
                   "local b = o.PhysicsBody\n"
                   "b.Group = 3\n"
                   "b:AddToList(1) b:AddToList(1) b:RemoveFromList(1) b:AddToList(4)\n"
                   "b.Ghost = true\n"
                   "b.Gravity = Vector3D(0, -10, 0)\n"
                   "b:AddVelocity(Vector3D(1, 2, 3))\n"
                   "local m = b.Material\n"
                   "m.Bounciness = 0.25\n"
                   "b.Material = m\n"
                   "o.ColliderSphere.Radius = 2\n"
                   "o.ColliderArc:BuildArc(90, 2, 0, 1)\n"
                   "o.ColliderPlane.Normal = Vector3D(0, 3, 0)\n"
                   "seen = string.format('%d %d %g %g %g', #b.List, b.List[2], b.Velocity.y,\n"
                   "  b.Material.Bounciness, o.ColliderPlane.Normal.y)"),
            "");
  const PhysicsBody& body = *ball->GetComponent<PhysicsBody>();
  EXPECT_EQ(body.GetGroup(), 3);
  EXPECT_EQ(body.GetList(), (std::vector<int>{1, 4}));
  EXPECT_TRUE(body.GetGhost());
  EXPECT_FLOAT_EQ(body.GetGravity().y, -10.0f);
  EXPECT_FLOAT_EQ(body.m_Velocity.z, 3.0f);
  EXPECT_FLOAT_EQ(body.GetMaterial().Bounciness, 0.25f);
  EXPECT_FLOAT_EQ(ball->GetComponent<ColliderSphere>()->GetRadius(), 2.0f);
  EXPECT_EQ(ball->GetComponent<ColliderArc>()->GetPoints().size(), 12u);
  EXPECT_EQ(EvalLua("seen"), "2 4 2 0.25 1");
  // The physics system itself has no script class.
  EXPECT_EQ(EvalLua("PhysicsSystem"), "nil");
  ball->Destroy();
  level.GarbageCollectObjects();
}
}
