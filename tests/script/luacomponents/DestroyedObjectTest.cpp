// Scripts that keep a game object or a component after it was destroyed:
// every use raises a script error instead of reaching freed memory, and
// references to living objects behave as before.
#include "LuaComponentTestSupport.h"

#include "components/PlayableAnimation.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GameState.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/ParticleSystem.h"
#include "luabridge/Keys.h"
#include "luabridge/Stack.h"
#include "luabridge/Userdata.h"
#include "particles/ParticleSpawner.h"
#include "rooms/Room.h"
#include "support/LuaEval.h"

#include <functional>
#include <memory>
#include <new>
#include <string>

using namespace LuaComponentTest;

namespace
{
// A started object of the "Runner" archetype with a transform and a
// hierarchy, named after the test's wish.
GameObject& MakeObject(const std::string& name)
{
  const unsigned runner = Engine::ArchetypeManager::Find("Runner");
  EXPECT_NE(runner, 0u);
  GameObject* object = Level().CreateObject(runner);
  object->SetName(name);
  object->AddComponent("Transform");
  object->AddComponent("Hierarchy");
  Level().Update(0.0f);
  return *object;
}

// Hands the object to scripts under the global name, as scripts find it.
void Keep(const char* global, const GameObject& object)
{
  ASSERT_EQ(RunLua(std::string(global) + " = Space.Level:GetGameObject(" +
                   std::to_string(object.GetId()) + ")"),
            "");
}

// Destroys the object the way a script does and lets the space collect it.
void DestroyAndCollect(GameObject& object)
{
  object.Destroy();
  Level().Update(0.0f);
}

struct UseCase
{
  const char* what;
  // Uses `kept` (the object), `part` (its transform), `other` (a living
  // object), `again` and `samePart` (second references to the kept object
  // and its transform).
  const char* code;
  // The class named in the error once the object is gone.
  const char* className;
};

const UseCase kUses[] = {
  {"method call", "return kept:GetName()", "GameObject"},
  {"property read", "return kept.Space", "GameObject"},
  {"component accessor", "return kept.Transform", "GameObject"},
  {"script component variable read", "return kept.Mover.Speed", "GameObject"},
  {"component method", "return part:GetOwner()", "Transform"},
  {"component member read", "return part.Position", "Transform"},
  {"component member write", "part.Position = Point3D(1, 2, 3)", "Transform"},
  {"object passed to a bound function", "other.Hierarchy:AddChild(kept)", "GameObject"},
  {"component passed to a bound function", "other:RemoveComponent(part)", "Transform"},
  {"copy of a component", "return Value(part)", "Transform"},
  {"comparison", "return kept == again", "GameObject"},
  {"comparison of a component", "return part == samePart", "Transform"},
};
}

TEST(DestroyedObjects, EveryUseWorksWhileTheObjectLivesAndRaisesAnErrorAfterwards)
{
  for (const UseCase& use : kUses)
  {
    SCOPED_TRACE(use.what);
    GameObject& kept = MakeObject("kept");
    GameObject& other = MakeObject("other");
    Keep("kept", kept);
    Keep("again", kept);
    Keep("other", other);
    ASSERT_EQ(RunLua("part = kept.Transform samePart = again.Transform"), "");
    ASSERT_EQ(RunLua(use.code), "");

    DestroyAndCollect(kept);
    const std::string error = RunLua(use.code);
    EXPECT_NE(error.find(std::string("attempt to use a destroyed ") + use.className),
              std::string::npos)
      << error;
    // The position of the script line comes first, as in every script error.
    EXPECT_EQ(error.rfind("[string", 0), 0u) << error;
    // The living object is untouched.
    EXPECT_EQ(EvalLua("other:GetName()"), "other");
    DestroyAndCollect(other);
  }
  RunLua("kept, again, other, part, samePart = nil, nil, nil, nil, nil");
}

TEST(DestroyedObjects, AKeptMemberOfAComponentEndsWithTheComponent)
{
  GameObject& object = MakeObject("walker");
  Keep("walker", object);
  // The position read from the transform is the transform's own member.
  ASSERT_EQ(RunLua("position = walker.Transform.Position position.x = 4"), "");
  EXPECT_EQ(EvalLua("walker.Transform.Position.x"), "4");
  DestroyAndCollect(object);
  EXPECT_NE(EvalLua("position.x").find("attempt to use a destroyed Point3D"), std::string::npos);
  EXPECT_NE(RunLua("position.y = 1").find("attempt to use a destroyed Point3D"), std::string::npos);
  RunLua("position, walker = nil, nil");
}

TEST(DestroyedObjects, ReferencesToOneObjectAreEqualAndToOthersNot)
{
  GameObject& first = MakeObject("first");
  GameObject& second = MakeObject("second");
  Keep("a", first);
  Keep("b", first);
  Keep("c", second);
  EXPECT_EQ(EvalLua("a == b"), "true");
  EXPECT_EQ(EvalLua("a ~= c"), "true");
  // The component as Component and as Transform, and its owner.
  EXPECT_EQ(EvalLua("a.Transform == a:GetComponent(a.Transform:GetId())"), "true");
  EXPECT_EQ(EvalLua("a.Transform:GetOwner() == a"), "true");
  EXPECT_EQ(EvalLua("a.Transform == c.Transform"), "false");
  // Tests against nil never touch the object.
  DestroyAndCollect(first);
  EXPECT_EQ(EvalLua("a ~= nil"), "true");
  EXPECT_EQ(EvalLua("a == a"), "true");
  DestroyAndCollect(second);
  RunLua("a, b, c = nil, nil, nil");
}

TEST(DestroyedObjects, AnObjectDestroyedThisFrameServesUntilTheSpaceCollectsIt)
{
  GameObject& object = MakeObject("leaving");
  Keep("leaving", object);
  ASSERT_EQ(RunLua("Kept = { leaving } leaving:Destroy()"), "");
  // Destroying only queues the object: it lives until the end of the update.
  EXPECT_EQ(EvalLua("Kept[1]:GetName()"), "leaving");
  EXPECT_EQ(RunLua("leaving:Destroy()"), "");
  Level().Update(0.0f);
  // Kept in a script table across frames, it is gone now.
  EXPECT_NE(EvalLua("Kept[1]:GetName()").find("attempt to use a destroyed GameObject"),
            std::string::npos);
  EXPECT_NE(RunLua("Kept[1]:Destroy()").find("attempt to use a destroyed GameObject"),
            std::string::npos);
  RunLua("Kept, leaving = nil, nil");
}

TEST(DestroyedObjects, AComponentRemovedFromALivingObjectIsGoneWhileTheObjectServesOn)
{
  GameObject& object = MakeObject("holder");
  Keep("holder", object);
  // A script component's variable of a class type is the value it holds.
  ASSERT_EQ(RunLua("moved = holder.Transform mover = holder.Mover direction = mover.Direction"),
            "");
  EXPECT_EQ(EvalLua("direction.x"), "1");
  ASSERT_EQ(RunLua("holder:RemoveComponent(moved) holder:RemoveComponent(mover)"), "");
  EXPECT_NE(EvalLua("moved.Position").find("attempt to use a destroyed Transform"),
            std::string::npos);
  EXPECT_NE(RunLua("mover.Speed = 2").find("attempt to use a destroyed LuaComponent"),
            std::string::npos);
  EXPECT_NE(EvalLua("direction.x").find("attempt to use a destroyed Vector3D"), std::string::npos);
  EXPECT_NE(RunLua("holder:RemoveComponent(moved)").find("attempt to use a destroyed Transform"),
            std::string::npos);
  EXPECT_EQ(EvalLua("holder:GetName()"), "holder");
  EXPECT_EQ(EvalLua("holder.Transform"), "nil");
  // A new component of the type is a new object to scripts.
  object.AddComponent("Transform");
  EXPECT_EQ(EvalLua("holder.Transform.Position.x"), "0");
  DestroyAndCollect(object);
  RunLua("holder, moved, mover, direction = nil, nil, nil, nil");
}

TEST(DestroyedObjects, AScriptComponentThatUsesAGoneObjectReportsItsLineAndTheGameGoesOn)
{
  GameObject& guard = MakeObject("guard");
  guard.AddComponent("Keeper");
  GameObject& target = MakeObject("target");
  Keep("Kept", target);
  Level().Update(0.0f);
  EXPECT_EQ(EvalLua("KeptName"), "target");

  DestroyAndCollect(target);
  const std::string uses =
    "Space.Level:GetGameObject(" + std::to_string(guard.GetId()) + ").Keeper.Uses";
  const int before = std::stoi(EvalLua(uses));
  const std::string output = Capture([] {
    Level().Update(0.0f);
    Level().Update(0.0f);
  });
  EXPECT_NE(output.find("Keeper.lua:15: attempt to use a destroyed GameObject"), std::string::npos)
    << output;
  // The handler ran (and failed) on both frames; the guard lives on.
  EXPECT_EQ(std::stoi(EvalLua(uses)), before + 2);
  RunLua("Kept, KeptName = nil, nil");
  DestroyAndCollect(guard);
}

TEST(DestroyedObjects, KeptMemberReferencesOfAComponentEndWithIt)
{
  lua_register(State(), "memberref", &TestSupport::MemberReference);
  GameObject& object = MakeObject("holder");
  Keep("holder", object);
  // A typed reference to the position and a table reference to its x.
  ASSERT_EQ(RunLua("part = holder.Transform typed = memberref(part, 'Position') "
                   "proxy = getmetatable(part).__index(part, 'Position', true) "
                   "getmetatable(proxy).__index(proxy, 'x', true)"),
            "");
  ASSERT_EQ(RunLua("typed:assign(Point3D(4, 5, 6))"), "");
  EXPECT_EQ(EvalLua("proxy:__copy()"), "4");
  ASSERT_EQ(RunLua("proxy:assign(2)"), "");
  EXPECT_EQ(EvalLua("typed:__copy().x"), "2");

  // The transform leaves its object, which serves on.
  ASSERT_EQ(RunLua("holder:RemoveComponent(part)"), "");
  EXPECT_EQ(RunLua("return typed:__copy()"),
            "[string \"return typed:__copy()\"]:1: attempt to use a destroyed reference");
  EXPECT_EQ(RunLua("typed:assign(Point3D())"),
            "[string \"typed:assign(Point3D())\"]:1: attempt to use a destroyed reference");
  EXPECT_EQ(RunLua("return proxy:__copy()"),
            "[string \"return proxy:__copy()\"]:1: attempt to use a destroyed Transform");
  EXPECT_EQ(RunLua("proxy:assign(1)"),
            "[string \"proxy:assign(1)\"]:1: attempt to use a destroyed Transform");
  EXPECT_EQ(EvalLua("holder:GetName()"), "holder");
  DestroyAndCollect(object);
  RunLua("holder, part, typed, proxy, memberref = nil, nil, nil, nil, nil");
}

TEST(DestroyedObjects, AKeptSpaceOutlivesTheObjectItCameFrom)
{
  GameObject& leaving = MakeObject("leaving");
  GameObject& staying = MakeObject("staying");
  Keep("leaving", leaving);
  ASSERT_EQ(RunLua("space = leaving.Space"), "");
  DestroyAndCollect(leaving);
  EXPECT_EQ(EvalLua("space:GetGameObject(" + std::to_string(staying.GetId()) + "):GetName()"),
            "staying");
  EXPECT_EQ(EvalLua("space == Space.Level"), "true");
  DestroyAndCollect(staying);
  RunLua("leaving, space = nil, nil");
}

TEST(DestroyedObjects, KeptSpacesAndAnimationsEndWithThem)
{
  auto space = std::make_unique<Engine::Space>(7);
  auto animation = std::make_unique<LocalAnimation>();
  luabridge::Stack<Engine::Space*>::push(State(), space.get());
  lua_setglobal(State(), "ending");
  luabridge::Stack<LocalAnimation*>::push(State(), animation.get());
  lua_setglobal(State(), "clip");
  // A setter's result is the animation itself, pushed as its base class.
  ASSERT_EQ(RunLua("looping = clip:Loop(true)"), "");
  EXPECT_EQ(EvalLua("ending:IsPaused()"), "false");
  EXPECT_EQ(EvalLua("looping == clip"), "true");

  space.reset();
  animation.reset();
  EXPECT_EQ(RunLua("return ending:IsPaused()"),
            "[string \"return ending:IsPaused()\"]:1: attempt to use a destroyed Space");
  EXPECT_EQ(RunLua("clip:Loop(false)"),
            "[string \"clip:Loop(false)\"]:1: attempt to use a destroyed LocalAnimation");
  EXPECT_EQ(RunLua("looping:Pause()"),
            "[string \"looping:Pause()\"]:1: attempt to use a destroyed PlayableAnimation");
  RunLua("ending, clip, looping = nil, nil, nil");
}

namespace
{
// Makes an object of T and hands it to scripts as the global "kept"; the
// result owns it.
template <class T, class... Args>
std::shared_ptr<void> Hand(Args&&... args)
{
  auto object = std::make_shared<T>(std::forward<Args>(args)...);
  luabridge::Stack<T*>::push(State(), object.get());
  lua_setglobal(State(), "kept");
  return object;
}

// The error a chunk raises on its first line.
std::string LineError(const std::string& code, const std::string& className)
{
  return "[string \"" + code + "\"]:1: attempt to use a destroyed " + className;
}

struct EndingCase
{
  const char* what;
  // Makes the object and hands it to scripts; the result owns it.
  std::function<std::shared_ptr<void>()> make;
  // Run while the object lives: takes what `use` needs from it.
  const char* keep;
  // A use that works while the object lives.
  const char* use;
  // The class named in the error once the object has ended.
  const char* className;
};

const EndingCase kEndings[] = {
  {"game state", [] { return Hand<GameState>("Paused", 42); }, "", "return kept:GetName()",
   "GameState"},
  {"room", [] { return Hand<Room>(); }, "", "return kept:GetName()", "Room"},
  {"grid of a room", [] { return Hand<Room>(); }, "grid = kept.RoomFloor", "return grid.Left",
   "RoomData"},
  {"particle system", [] { return Hand<ParticleSystem>(); }, "", "return kept:GetEmitters()",
   "ParticleSystem"},
  {"transform of a particle system", [] { return Hand<ParticleSystem>(); },
   "transform = kept.Transform", "return transform.Scale.x", "ParticleTransform"},
  // Members of a member, two levels below the object.
  {"position of a particle system's transform", [] { return Hand<ParticleSystem>(); },
   "position = kept.Transform.Position", "return position.x", "Point3D"},
  {"rotation of a particle system's transform", [] { return Hand<ParticleSystem>(); },
   "rotation = kept.Transform.Rotation", "return rotation.w", "Quaternion"},
  {"scale of a particle system's transform", [] { return Hand<ParticleSystem>(); },
   "scale = kept.Transform.Scale", "return scale.y", "Vector3D"},
  {"particle emitter", [] { return Hand<ParticleEmitter>(); }, "", "return kept.StatMaxParticles",
   "ParticleEmitter"},
  {"particle spawner", [] { return Hand<ParticleSpawner>(); }, "", "return kept:GetName()",
   "ParticleSpawner"},
  {"space system",
   [] {
     // A script system answers under its name as a property of every space.
     auto system = std::make_shared<VirtualSystem>(Data() + "LuaScripts/Systems/Watcher.lua");
     EXPECT_EQ(RunLua("kept = Space.Level.Watcher"), "");
     return std::shared_ptr<void>(system);
   },
   "", "return kept.Watched", "VirtualSystem"},
};
}

TEST(DestroyedObjects, KeptObjectsOfEveryOtherEndingClassRaiseAnErrorOnceTheyEnd)
{
  for (const EndingCase& ending : kEndings)
  {
    SCOPED_TRACE(ending.what);
    std::shared_ptr<void> object = ending.make();
    ASSERT_EQ(RunLua(ending.keep), "");
    ASSERT_EQ(RunLua(ending.use), "");
    object.reset();
    EXPECT_EQ(RunLua(ending.use), LineError(ending.use, ending.className));
    // Passing it on fails the same way; nil tests never touch it.
    EXPECT_EQ(EvalLua("kept ~= nil"), "true");
  }
  RunLua("kept, grid, transform, position, rotation, scale = nil, nil, nil, nil, nil, nil");
  EXPECT_EQ(EvalLua("Space.Level.Watcher"), "nil");
}

TEST(DestroyedObjects, AKeptMemberOfAComponentsMemberEndsWithTheObject)
{
  GameObject& object = MakeObject("painted");
  object.AddComponent("Mesh");
  Keep("painted", object);
  // The mesh's material is a member of the mesh, its colour a member of
  // the material.
  ASSERT_EQ(RunLua("material = painted.Mesh.Material diffuse = material.Diffuse "
                   "specular = painted.Mesh.Material.Specular diffuse.r = 255"),
            "");
  ASSERT_EQ(RunLua("material = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(EvalLua("painted.Mesh.Material.Diffuse.r"), "255");
  EXPECT_EQ(EvalLua("specular.g"), "255");
  DestroyAndCollect(object);
  EXPECT_EQ(RunLua("return diffuse.r"), LineError("return diffuse.r", "Color"));
  EXPECT_EQ(RunLua("diffuse.g = 1"), LineError("diffuse.g = 1", "Color"));
  EXPECT_EQ(RunLua("return specular.g"), LineError("return specular.g", "Color"));
  RunLua("painted, diffuse, specular = nil, nil, nil");
}

TEST(DestroyedObjects, AKeptEventEndsWithTheSendThatMadeIt)
{
  GameObject& guard = MakeObject("guard");
  guard.AddComponent("Keeper");
  Level().Update(0.0f);
  Level().Update(0.25f);
  // The handler read the event while it was being sent.
  EXPECT_EQ(EvalLua("LastDt"), "0.25");
  EXPECT_EQ(RunLua("return LastUpdate.Dt"), LineError("return LastUpdate.Dt", "LogicUpdate"));
  DestroyAndCollect(guard);
  RunLua("LastUpdate, LastDt = nil, nil");
}

TEST(DestroyedObjects, AnEmitterFoundByNameEndsWithItsSystem)
{
  const std::string path = Data() + "kept.particles";
  WriteFile(path, "Sparks\n{\n  MaxParticles 5\n  ParticleSpawner_Sphere\n  {\n  }\n}\n"
                  "Smoke\n{\n  MaxParticles 5\n  ParticleSpawner_Cube\n  {\n  }\n}\n");
  auto system = std::make_unique<ParticleSystem>();
  system->SetPath(path);
  system->Load();
  ASSERT_EQ(system->Emitters().size(), 2u);
  luabridge::Stack<ParticleSystem*>::push(State(), system.get());
  lua_setglobal(State(), "effect");
  // Names that are no member of the system find its emitters.
  ASSERT_EQ(RunLua("smoke = effect.Smoke listed = effect:GetEmitters() spawner = smoke.Spawner"),
            "");
  EXPECT_EQ(EvalLua("smoke == listed[2]"), "true");
  EXPECT_EQ(EvalLua("smoke.StatMaxParticles"), "0");
  EXPECT_EQ(EvalLua("spawner:GetName()"), "ParticleSpawner_Cube");
  system.reset();
  EXPECT_EQ(RunLua("return smoke.StatMaxParticles"),
            LineError("return smoke.StatMaxParticles", "ParticleEmitter"));
  EXPECT_EQ(RunLua("return listed[1].StatMaxParticles"),
            LineError("return listed[1].StatMaxParticles", "ParticleEmitter"));
  EXPECT_EQ(RunLua("return spawner:GetName()"),
            LineError("return spawner:GetName()", "ParticleSpawner"));
  RunLua("effect, smoke, listed, spawner = nil, nil, nil, nil");
}

TEST(DestroyedObjects, AnEmitterReplacedWhileItsSystemLivesEndsAlone)
{
  const std::string path = Data() + "replaced.particles";
  WriteFile(path, "Smoke\n{\n  MaxParticles 5\n  ParticleSpawner_Cube\n  {\n  }\n}\n");
  ParticleSystem system;
  ParticleSystem other;
  for (ParticleSystem* loaded : {&system, &other})
  {
    loaded->SetPath(path);
    loaded->Load();
  }
  luabridge::Stack<ParticleSystem*>::push(State(), &system);
  lua_setglobal(State(), "effect");
  ASSERT_EQ(RunLua("smoke = effect.Smoke spawner = smoke.Spawner"), "");
  // The system takes copies of the other's emitters: its own old ones end.
  system.CopyEmitters(other);
  EXPECT_EQ(RunLua("return smoke.StatMaxParticles"),
            LineError("return smoke.StatMaxParticles", "ParticleEmitter"));
  EXPECT_EQ(RunLua("return spawner:GetName()"),
            LineError("return spawner:GetName()", "ParticleSpawner"));
  // The system and its new emitter serve on.
  EXPECT_EQ(EvalLua("effect.Smoke.StatMaxParticles"), "0");
  RunLua("effect, smoke, spawner = nil, nil, nil");
}

TEST(DestroyedObjects, AMemberReferenceMovedFromAnotherStateEndsWithItsObject)
{
  GameObject& object = MakeObject("mover");
  Keep("holder", object);
  Transform* transform = object.GetComponent<Transform>();
  ASSERT_NE(transform, nullptr);
  lua_State* L = State();
  ASSERT_EQ(RunLua("position = holder.Transform.Position"), "");
  lua_getglobal(L, "position");
  void* position = static_cast<luabridge::Userdata*>(lua_touserdata(L, -1))->getPointer();
  lua_pop(L, 1);

  // Another Lua universe holds a reference to the transform's position, as a
  // script running there would, tied to the transform ...
  lua_State* other = luaL_newstate();
  auto* reference =
    new (lua_newuserdata(other, sizeof(luabridge::UserdataPtr))) luabridge::UserdataPtr(position);
  lua_newtable(other);
  lua_pushlightuserdata(other, const_cast<void*>(luabridge::Keys::identityKey()));
  lua_pushboolean(other, 1);
  lua_rawset(other, -3);
  lua_pushlightuserdata(other, const_cast<void*>(luabridge::Keys::classTagKey()));
  lua_pushlightuserdata(other, const_cast<void*>(luabridge::ClassKey<Math::Point3D>::classKey()));
  lua_rawset(other, -3);
  lua_pushliteral(other, "__type");
  lua_pushliteral(other, "Point3D");
  lua_rawset(other, -3);
  lua_setmetatable(other, -2);
  luabridge::UserdataPtr::keepWith(other, -1, transform->GetObjectLife().Handle());

  // ... and hands it to the main state.
  LuaSystem::Get().MoveValue(other, -1);
  lua_setglobal(L, "moved");
  reference->~UserdataPtr();
  lua_close(other);

  ASSERT_EQ(RunLua("moved.x = 3"), "");
  EXPECT_EQ(EvalLua("holder.Transform.Position.x"), "3");
  ASSERT_EQ(RunLua("holder:RemoveComponent(holder.Transform)"), "");
  EXPECT_EQ(RunLua("return moved.x"), LineError("return moved.x", "Point3D"));
  DestroyAndCollect(object);
  RunLua("holder, position, moved = nil, nil, nil");
}
