// Script events: values stored as references or plain copies, sends through
// spaces to the handlers that component scripts register.
#include "LuaComponentTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Space.h"
#include "luabridge/Userdata.h"
#include "script/ScriptEvent.h"

using namespace LuaComponentTest;

namespace
{
// Stores a pointer to the caller's event, not a copy: assignments in a script change the C++
// object, which must outlive the use of the global.
void SetEvent(const char* name, ScriptEvent& event)
{
  lua_State* L = State();
  luabridge::UserdataPtr::push(L, static_cast<void*>(&event),
                               luabridge::ClassKey<ScriptEvent>::classKey());
  lua_setglobal(L, name);
}

// Keeps the order in which the event lists its entries, so comparing the result checks positions
// as well as names.
std::vector<std::string> Names(const ScriptEvent& event)
{
  std::vector<std::string> names;
  for (const ScriptEvent::Entry& entry : event.GetProperties())
    names.push_back(entry.first);
  return names;
}
}

TEST(ScriptEvents, AStoredVectorIsACopyAndAStoredTableIsShared)
{
  // Results go into globals because the chunk's locals are out of reach for the later EvalLua
  // calls. Both originals change after being stored: e.v.x stays 1, while e.t.n follows to 2.
  ASSERT_EQ(RunLua("local e = ScriptEvent()\n"
                   "fresh = tostring(e.anything)\n"
                   "local v = Vector3D(1, 2, 3)\n"
                   "local t = { n = 1 }\n"
                   "e.v = v\n"
                   "e.t = t\n"
                   "v.x = 9\n"
                   "t.n = 2\n"
                   "storedX = e.v.x\n"
                   "storedN = e.t.n\n"
                   "sameTable = rawequal(e.t, t)"),
            "");
  EXPECT_EQ(EvalLua("fresh"), "nil");
  EXPECT_EQ(EvalLua("storedX"), "1");
  EXPECT_EQ(EvalLua("storedN"), "2");
  EXPECT_EQ(EvalLua("sameTable"), "true");
  // RunLua returns the error message, so a non-empty result means the constructor refused the
  // argument.
  EXPECT_NE(RunLua("ScriptEvent(1)"), "");
}

TEST(ScriptEvents, ANameKeepsItsPlaceAndCopiesHoldTheirOwnValues)
{
  ScriptEvent event;
  EXPECT_TRUE(event.GetName().empty());
  SetEvent("ev", event);
  // The second damage replaces the value 1 with 2 but keeps first place. Assigning nil still adds
  // an entry for gone, whereas a plain Lua table would hold no such key.
  ASSERT_EQ(RunLua("ev.damage = 1 ev.kind = 'fire' ev.damage = 2 ev.gone = nil"), "");
  EXPECT_EQ(Names(event), (std::vector<std::string>{"damage", "kind", "gone"}));
  EXPECT_EQ(EvalLua("ev.damage"), "2");
  EXPECT_EQ(EvalLua("ev.gone"), "nil");

  ScriptEvent copy(event);
  SetEvent("copy", copy);
  ASSERT_EQ(RunLua("copy.extra = true copy.damage = 5"), "");
  EXPECT_EQ(EvalLua("copy.kind"), "fire");
  EXPECT_EQ(EvalLua("ev.damage"), "2");
  EXPECT_EQ(EvalLua("ev.extra"), "nil");
  EXPECT_EQ(Names(event), (std::vector<std::string>{"damage", "kind", "gone"}));
  // Drops the globals before the two local events they point to go out of scope.
  RunLua("ev = nil copy = nil");
  EXPECT_EQ(lua_gettop(State()), 0);
}

TEST(ScriptEvents, HandlersOfComponentScriptsReadAndAddValuesTheSenderSees)
{
  GameObject* object = Level().AddObject(std::make_unique<GameObject>(), true);
  auto* mover = static_cast<LuaComponent*>(object->AddComponent("Mover"));
  ASSERT_NE(mover, nullptr);
  // A recognisable value: the test expects it back in e.last, which shows that this component's
  // handler answered.
  mover->GetAny(LuaComponent::VariableKey("Label")) = std::string("target");
  lua_State* L = State();
  lua_pushinteger(L, static_cast<lua_Integer>(object->GetId()));
  lua_setglobal(L, "targetId");

  // The handler's additions are read from the same event object once the broadcast returns, so the
  // sender sees hits and last without a separate reply.
  ASSERT_EQ(RunLua("local e = ScriptEvent()\n"
                   "e.damage = 3\n"
                   "Space.Level:BroadcastEventToObject('Hit', e, targetId)\n"
                   "hits, last = e.hits, e.last\n"
                   "local quiet = ScriptEvent()\n"
                   "Space.Level:BroadcastEventToObject(quiet, targetId)\n"
                   "quietHits = quiet.hits"),
            "");
  EXPECT_EQ(EvalLua("hits"), "1");
  EXPECT_EQ(EvalLua("last"), "target");
  // Sent without a name, the event goes under its own (empty) name.
  EXPECT_EQ(EvalLua("quietHits"), "nil");

  // A removed component no longer hears the event.
  object->RemoveComponent(mover);
  // Uses a fresh event, since the earlier one would still carry its hits value of 1.
  ASSERT_EQ(RunLua("local e = ScriptEvent()\n"
                   "Space.Level:BroadcastEventToObject('Hit', e, targetId)\n"
                   "hits = e.hits"),
            "");
  EXPECT_EQ(EvalLua("hits"), "nil");
  object->Destroy();
  Level().Update(0.0f);
}
