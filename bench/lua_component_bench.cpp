// The cost of engine events reaching Lua component scripts.  An event sent by
// name through a space's event manager to the one handler a component script
// registered, against a protected call of the same handler with the same
// event made directly from C; and one frame of component updates, the
// space's "LogicUpdate" reaching the handlers of 1,000 objects (reported in
// microseconds per frame), against the same 1,000 handlers called from C.
// Every 1,000 handler calls the collector takes the step of a frame
// (LuaSystem::Update), in the measured loops and the references alike.  The
// ratios to the references of the same run are printed at the end.
#include "BenchDataFolder.h"
#include "BenchRatios.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/TypeRegistry.h"
#include "script/LuaComponent.h"
#include "script/LuaSystem.h"
#include "luabridge/Userdata.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;

// The component every object gets: its handler reads a variable of the
// component and the event's time step, and keeps a total.
const char* const kComponentScript = R"(--[[!
float Speed 2
]]
local travelled = 0

function Initialize()
  if owner and owner.Space then
    owner.Space:RegisterEvent("LogicUpdate")
  end
end

function LogicUpdateEvent(event)
  travelled = travelled + this.Speed * event.Dt
end
)";

struct Scene
{
  // The data folder: the component type under LuaScripts/, the user's
  // folder (XDG_DATA_HOME) under home/.
  std::unique_ptr<BenchDataFolder> folder;
  // The handlers of the objects of the crowd space, and of the one object of
  // the other space.
  std::vector<int> crowdHandlers;
  int loneHandler = LUA_REFNIL;
  const void* eventClassKey = nullptr;
  bool ready = false;
};

// The handler that the component's script run registered.
int HandlerOf(Component* component)
{
  auto* script = static_cast<LuaComponent*>(component);
  return script ? script->GetScript().GetFunction("LogicUpdateEvent") : LUA_REFNIL;
}

// Starts scripting once on a data folder of its own holding the component
// type, and places 1,000 objects with the component in the "Level" space and
// one in the "HUD" space.
Scene MakeScene()
{
  Scene made;
  made.folder = std::make_unique<BenchDataFolder>("luabench");
  const BenchDataFolder& data = *made.folder;
  if (!data.Made())
    return made;
  data.Write("LuaScripts/Components/BenchMover.lua", kComponentScript);
  data.Write("LuaScripts/Globals/Global.lua", "");
  data.Write("LuaScripts/Globals/Closing.lua", "");
  setenv("XDG_DATA_HOME", (data.Path() + "home").c_str(), 1);
  Util::File::SetDataDirectory(data.Path());
  GameLog::Get().Open("");
  LuaSystem::Get().Initialize();

  Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
  for (int i = 0; i < kObjects; ++i)
  {
    GameObject* object = spaces.GetSpace(0)->AddObject(std::make_unique<GameObject>(), true);
    made.crowdHandlers.push_back(HandlerOf(object->AddComponent("BenchMover")));
  }
  GameObject* lone = spaces.GetSpace(1)->AddObject(std::make_unique<GameObject>(), true);
  made.loneHandler = HandlerOf(lone->AddComponent("BenchMover"));

  const Meta::ClassInfo* info = Meta::TypeOf<GenericEvent::LogicUpdate>().GetClassInfo();
  made.eventClassKey = info ? info->GetLuaClassKey() : nullptr;
  made.ready =
    made.loneHandler != LUA_REFNIL && made.eventClassKey && made.crowdHandlers.back() != LUA_REFNIL;
  return made;
}

// The scene, made on first use when `make`; null before that otherwise.
Scene* SharedScene(bool make)
{
  static std::unique_ptr<Scene> scene;
  if (!scene && make)
    scene = std::make_unique<Scene>(MakeScene());
  return scene.get();
}

Scene& TheScene()
{
  return *SharedScene(true);
}

// The collector's step of one frame after every 1,000 handler calls.
class FrameSteps
{
public:
  void Called(int calls = 1)
  {
    m_Calls += calls;
    if (m_Calls < kObjects)
      return;
    m_Calls = 0;
    LuaSystem::Get().Update(0.0f);
  }

private:
  int m_Calls = 0;
};

// Calls the handler with the event as the engine's script caller does.
void CallHandler(lua_State* L, int handler, GenericEvent::LogicUpdate& event, const void* key)
{
  lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
  luabridge::UserdataPtr::push(L, static_cast<void*>(&event), key);
  if (lua_pcall(L, 1, 0, 0) != 0)
  {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
  }
}

// Sends LogicUpdate by name to the event manager of the space, which reaches
// `handlers` Lua handlers per send.
void SendLogicUpdates(benchmark::State& state, int space, int handlers)
{
  Scene& scene = TheScene();
  if (!scene.ready)
  {
    state.SkipWithError("the component scene did not start");
    return;
  }
  Engine::EventManager& events = Engine::SpaceManager::Get().GetSpace(space)->GetEventManager();
  GenericEvent::LogicUpdate event(1.0f / 60.0f, 0.0f);
  const std::string name = "LogicUpdate";
  FrameSteps steps;
  for (auto _ : state)
  {
    events.SendEvent(name, &event);
    steps.Called(handlers);
  }
  state.SetItemsProcessed(state.iterations() * handlers);
}

// The reference: the same handlers called from C with lua_pcall, the
// scene's lone handler or its crowd.
void CallHandlersFromC(benchmark::State& state, bool crowd)
{
  Scene& scene = TheScene();
  if (!scene.ready)
  {
    state.SkipWithError("the component scene did not start");
    return;
  }
  lua_State* L = LuaSystem::Get().GetState();
  GenericEvent::LogicUpdate event(1.0f / 60.0f, 0.0f);
  const std::vector<int> lone{scene.loneHandler};
  const std::vector<int>& handlers = crowd ? scene.crowdHandlers : lone;
  const int count = static_cast<int>(handlers.size());
  FrameSteps steps;
  for (auto _ : state)
  {
    for (const int handler : handlers)
      CallHandler(L, handler, event, scene.eventClassKey);
    steps.Called(count);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void EventToLuaHandler(benchmark::State& state)
{
  SendLogicUpdates(state, 1, 1);
}
BENCHMARK(EventToLuaHandler);

void HandlerCalledFromC(benchmark::State& state)
{
  CallHandlersFromC(state, false);
}
BENCHMARK(HandlerCalledFromC);

void ComponentUpdateFrame(benchmark::State& state)
{
  SendLogicUpdates(state, 0, kObjects);
}
BENCHMARK(ComponentUpdateFrame)->Unit(benchmark::kMicrosecond);

void HandlersCalledFromC(benchmark::State& state)
{
  CallHandlersFromC(state, true);
}
BENCHMARK(HandlersCalledFromC)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Meta::InitializeTypes();
  const int result = BenchRatios::Run(argc, argv,
                                      {
                                        {"EventToLuaHandler", "HandlerCalledFromC", 0.0},
                                        {"ComponentUpdateFrame", "HandlersCalledFromC", 0.0},
                                      });
  if (Scene* scene = SharedScene(false))
    scene->folder.reset();
  return result;
}
