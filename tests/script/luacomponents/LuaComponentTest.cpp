// Lua component types, their life cycle, their environment and their
// script functions as methods.
#include "LuaComponentTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/Method.h"
#include "reflection/Registrar.h"
#include "script/LuaScriptFile.h"

#include <algorithm>
#include <set>

using namespace LuaComponentTest;

namespace
{
std::string EventsText()
{
  return EvalLua("table.concat(Events, '|')");
}

const Meta::Data& Record()
{
  return Meta::TypeOf<LuaComponent>();
}

float FloatOf(const LuaComponent& component, const char* name)
{
  return component.GetAny(LuaComponent::VariableKey(name)).Get<float>();
}
}

TEST(LuaComponentTypes, EveryScriptBelowComponentsIsATypeNamedAfterItsFile)
{
  for (const char* name : {"Mover", "Counter", "Gauge", "Probe", "Twin", "Enemy"})
  {
    EXPECT_EQ(Component::FindComponentType(name), &Record()) << name;
    ASSERT_NE(LuaSystem::Get().GetLuaComponentPrototype(name), nullptr) << name;
  }
  // "Enemy.Boss.lua" is the type Enemy.
  EXPECT_EQ(Component::FindComponentType("Enemy.Boss"), nullptr);
  EXPECT_EQ(Component::FindComponentType("LuaComponent"), &Record());

  // Each type has an id of its own from the records' counter.
  std::set<unsigned> ids;
  for (const char* name : {"Mover", "Counter", "Gauge", "Probe", "Twin", "Enemy"})
  {
    const Component* prototype = LuaSystem::Get().GetLuaComponentPrototype(name);
    EXPECT_EQ(prototype->GetTypeName(), name);
    EXPECT_EQ(prototype->GetType(), &Record());
    EXPECT_NE(prototype->GetId(), Record().GetId());
    ids.insert(prototype->GetId());
  }
  EXPECT_EQ(ids.size(), 6u);

  // The header's dependencies.
  const std::vector<std::string>& dependencies = Component::GetDependencies("Mover");
  EXPECT_EQ(dependencies, std::vector<std::string>{"Transform"});
}

TEST(LuaComponentTypes, ScriptFunctionsBecomeOneMethodEachExceptInitialize)
{
  for (const char* name :
       {"Update", "Step", "Unregistered", "PostInitialize", "Destroy", "HitEvent", "Early"})
  {
    const Meta::Method* method = Record().GetMethod(name);
    ASSERT_NE(method, nullptr) << name;
    EXPECT_TRUE(method->IsExposed()) << name;
    EXPECT_TRUE(method->IsRawLua()) << name;
  }
  // Component's own "Initialize" is the only method of that name.
  EXPECT_EQ(Record().GetMethods().count("Initialize"), 0u);
}

TEST(LuaComponentTypes, ASecondScriptOfOneTypeNameIsReportedAndReplacesTheFirst)
{
  EXPECT_EQ(CountOf(StartupOutput(), "Two Lua component scripts have the type name Twin"), 1)
    << StartupOutput();
  // The folder's own file comes after its sub-folder's and wins; the first
  // file's variables are gone, so nothing points past the values.
  auto twin = MakeComponent("Twin");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->GetScriptName(), Data() + "LuaScripts/Components/Twin.lua");
  ASSERT_EQ(twin->GetValues().size(), 1u);
  EXPECT_FALSE(twin->HasVariable(LuaComponent::VariableKey("A")));
  ASSERT_TRUE(twin->HasVariable(LuaComponent::VariableKey("B")));
  EXPECT_EQ(twin->GetAny(LuaComponent::VariableKey("B")).Get<int>(), 5);
  // The object's property of the type finds components of the new prototype.
  GameObject object;
  object.AddComponent(std::unique_ptr<Component>(twin.release()));
  lua_State* L = State();
  luabridge::UserdataPtr::push(L, static_cast<void*>(&object),
                               luabridge::ClassKey<GameObject>::classKey());
  lua_setglobal(L, "object");
  EXPECT_EQ(EvalLua("object.Twin.B"), "5");
  EXPECT_EQ(EvalLua("object.Mover"), "nil");
  RunLua("object = nil");
}

TEST(LuaComponentLifeCycle, TheObjectsPropertyReadsTheArchetypesValueNotTheDefault)
{
  ASSERT_EQ(RunLua("Events = {} SeenSpeed = nil"), "");
  const unsigned runner = Engine::ArchetypeManager::Find("Runner");
  ASSERT_NE(runner, 0u);
  GameObject* object = Level().CreateObject(runner);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(EvalLua("SeenSpeed"), "7");
  EXPECT_EQ(EventsText(), "Initialize runner");

  Level().Update(0.0f);
  EXPECT_EQ(EventsText(), "Initialize runner|PostInitialize runner");
  object->Destroy();
  Level().Update(0.0f);
  EXPECT_EQ(EventsText(), "Initialize runner|PostInitialize runner|Destroy runner");
}

TEST(LuaComponentLifeCycle, AComponentAddedToAStartedObjectGetsInitializeThenPostInitialize)
{
  GameObject* started = Level().AddObject(std::make_unique<GameObject>(), true);
  Level().Update(0.0f);
  ASSERT_TRUE(started->IsStarted());
  ASSERT_EQ(RunLua("Events = {}"), "");
  Component* mover = started->AddComponent("Mover");
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(EventsText(), "Initialize mover|PostInitialize mover");

  // On an object that has not started, PostInitialize waits for the start.
  GameObject* waiting = Level().AddObject(std::make_unique<GameObject>(), true);
  ASSERT_EQ(RunLua("Events = {}"), "");
  waiting->AddComponent("Mover");
  EXPECT_EQ(EventsText(), "Initialize mover");
  Level().Update(0.0f);
  EXPECT_EQ(EventsText(), "Initialize mover|PostInitialize mover");

  // Removing the component calls "Destroy".
  ASSERT_EQ(RunLua("Events = {}"), "");
  started->RemoveComponent(mover);
  EXPECT_EQ(EventsText(), "Destroy mover");
  started->Destroy();
  waiting->Destroy();
  Level().Update(0.0f);
}

TEST(LuaComponentLifeCycle, EditingTheScriptRerunsInitializeAndKeepsTheVariables)
{
  GameObject* object = Level().AddObject(std::make_unique<GameObject>(), true);
  Level().Update(0.0f);
  ASSERT_EQ(RunLua("Events = {}"), "");
  auto* first = static_cast<LuaComponent*>(object->AddComponent("Reloaded"));
  ASSERT_NE(first, nullptr);
  auto second = MakeComponent("Reloaded");
  second->Initialize();
  EXPECT_EQ(EventsText(), "Reloaded v1|Reloaded post v1|Reloaded v1");

  first->GetAny(LuaComponent::VariableKey("Speed")) = 9.0f;
  SetGlobal("reloaded", *first);
  ASSERT_EQ(RunLua("reloaded.extra = 'added'"), "");
  ASSERT_EQ(EvalLua("reloaded.extra"), "added");

  const std::string path = first->GetScriptName();
  const std::string original = ReadFile(path);
  std::string edited = original;
  for (std::size_t at = edited.find("v1"); at != std::string::npos; at = edited.find("v1"))
    edited.replace(at, 2, "v2");
  WriteFile(path, edited);
  ASSERT_EQ(RunLua("Events = {}"), "");
  LuaSystem& lua = LuaSystem::Get();
  ASSERT_TRUE(lua.GetScriptFile(lua.LoadScript(path))->Load());

  // Every component of the type runs the new script; the started one also
  // gets PostInitialize.  Variables stay, script-added values are gone.
  std::string events = EventsText();
  EXPECT_EQ(CountOf(events, "Reloaded v2"), 2) << events;
  EXPECT_EQ(CountOf(events, "Reloaded post v2"), 1) << events;
  EXPECT_EQ(CountOf(events, "v1"), 0) << events;
  EXPECT_EQ(FloatOf(*first, "Speed"), 9.0f);
  EXPECT_EQ(EvalLua("reloaded.extra"), "nil");
  EXPECT_EQ(LuaSystem::Get().GetComponentBeingLoaded(), nullptr);

  WriteFile(path, original);
  ASSERT_TRUE(lua.GetScriptFile(lua.LoadScript(path))->Load());
  RunLua("reloaded = nil");
  object->Destroy();
  Level().Update(0.0f);
}

TEST(LuaComponentScripts, RegisterFunctionNeedsARunningComponentScript)
{
  // A component without owner: its script runs, "owner" is nil.
  ASSERT_EQ(RunLua("Events = {} SeenSpeed = 'untouched'"), "");
  auto mover = MakeComponent("Mover");
  mover->Initialize();
  EXPECT_EQ(EventsText(), "Initialize mover");
  EXPECT_EQ(EvalLua("SeenSpeed"), "untouched");

  // Between calls no component is running.
  EXPECT_EQ(LuaSystem::Get().GetComponentBeingLoaded(), nullptr);
  EXPECT_EQ(LuaComponent::Current(), nullptr);
  const std::string error = RunLua("RegisterFunctionOutside('Step')");
  EXPECT_NE(error.find("no Lua component script is running"), std::string::npos) << error;

  // A component that dies inside a call of its own is dropped at once.
  {
    auto doomed = MakeComponent("Mover");
    LuaComponent::Scope outer(mover.get());
    LuaComponent::Scope inner(doomed.get());
    EXPECT_EQ(LuaComponent::Current(), doomed.get());
    doomed.reset();
    EXPECT_FALSE(inner.Alive());
    EXPECT_TRUE(outer.Alive());
    EXPECT_EQ(LuaComponent::Current(), nullptr);
    EXPECT_EQ(LuaSystem::Get().GetComponentBeingLoaded(), nullptr);
  }
  EXPECT_EQ(LuaComponent::Current(), nullptr);
}

TEST(LuaComponentScripts, ScriptFunctionsCallTheComponentsOwnRegisteredFunction)
{
  auto mover = MakeComponent("Mover");
  auto counter = MakeComponent("Counter");
  mover->Initialize();
  counter->Initialize();
  SetGlobal("m", *mover);
  SetGlobal("c", *counter);

  // One method "Update", each component's own function.
  EXPECT_EQ(EvalLua("m:Update(1)"), "Mover");
  EXPECT_EQ(EvalLua("c:Update(1)"), "Counter");
  EXPECT_EQ(mover->GetAny(LuaComponent::VariableKey("Steps")).Get<int>(), 1);
  EXPECT_EQ(counter->GetAny(LuaComponent::VariableKey("Count")).Get<int>(), 13);

  // Arguments from index 2, every result back.
  ASSERT_EQ(RunLua("stepsA, stepsB = m:Step(2)"), "");
  EXPECT_EQ(EvalLua("stepsA"), "3");
  EXPECT_EQ(EvalLua("stepsB"), "mover");

  // Declared but not registered: no results; not declared by the type: none.
  EXPECT_EQ(EvalLua("select('#', m:Unregistered())"), "0");
  EXPECT_EQ(EvalLua("select('#', c:Step(1))"), "0");
  // Registered before it was defined: the call fails and gives the message.
  EXPECT_NE(EvalLua("m:Early()").find("attempt to call"), std::string::npos);
  // The receiver must be a component.
  EXPECT_NE(RunLua("m.Step(5)"), "");

  // Through reflection the one argument is the calling state.
  lua_State* L = State();
  const int top = lua_gettop(L);
  Meta::Method* step = Record().GetMethod("Step");
  ASSERT_NE(step, nullptr);
  std::vector<Any*> none;
  EXPECT_TRUE(step->Invoke(AnyRef(*mover), none).IsEmpty());
  luabridge::UserdataPtr::push(L, static_cast<void*>(mover.get()),
                               luabridge::ClassKey<LuaComponent>::classKey());
  lua_pushnumber(L, 4);
  Any state = Any::FromPointer(L);
  std::vector<Any*> arguments{&state};
  const Any results = step->Invoke(AnyRef(*mover), arguments);
  ASSERT_FALSE(results.IsEmpty());
  EXPECT_EQ(results.Get<int>(), 2);
  EXPECT_EQ(lua_tointeger(L, -2), 7);
  EXPECT_STREQ(lua_tostring(L, -1), "mover");
  lua_settop(L, top);
  RunLua("m = nil c = nil");
}

TEST(LuaComponentScripts, VariablesArePropertiesAndOtherNamesAreScriptAddedValues)
{
  auto mover = MakeComponent("Mover");
  SetGlobal("m", *mover);
  EXPECT_EQ(EvalLua("m.Speed"), "2.5");
  ASSERT_EQ(RunLua("m.Speed = 4"), "");
  EXPECT_EQ(FloatOf(*mover, "Speed"), 4.0f);

  // An object variable is read as a reference into the component.
  ASSERT_EQ(RunLua("m.Direction.y = 5"), "");
  EXPECT_EQ(mover->GetAny(LuaComponent::VariableKey("Direction")).Get<Math::Vector3D>().y, 5.0f);

  // A number assigned to a string variable keeps the variable a string.
  ASSERT_EQ(RunLua("m.Label = 12"), "");
  EXPECT_EQ(mover->GetAny(LuaComponent::VariableKey("Label")).Get<std::string>(), "12");
  EXPECT_NE(RunLua("m.Steps = {}"), "");

  // A variable of another type reads as nil; assigning it stores a value
  // of this component's own.
  EXPECT_EQ(EvalLua("m.Health"), "nil");
  ASSERT_EQ(RunLua("m.Health = 3"), "");
  EXPECT_EQ(EvalLua("m.Health"), "3");
  EXPECT_FALSE(mover->HasVariable(LuaComponent::VariableKey("Health")));
  auto other = MakeComponent("Mover");
  SetGlobal("o", *other);
  EXPECT_EQ(EvalLua("o.Health"), "nil");
  RunLua("m = nil o = nil");
}
