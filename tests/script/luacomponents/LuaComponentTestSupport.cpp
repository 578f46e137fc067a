/*
 * Starts scripting once for the whole test process and gives the tests helpers to drive it. A
 * static initializer registers the environment; its SetUp copies the fixture data to a temporary
 * folder, enters the probe handler, starts Lua and then loads the archetypes. The paths, start-up
 * output and system pointer sit in one function-local static, the probe's counters in another.
 * Data(), StartupOutput() and Actions() therefore depend on SetUp having finished.
 */
#include "LuaComponentTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "luabridge/Userdata.h"
#include "reflection/LuaProperty.h"
#include "support/LuaEval.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace LuaComponentTest
{
namespace
{
struct Probe
{
  int conversions = 0;
  bool sawLock = false;
};

Probe& ProbeState()
{
  static Probe probe;
  return probe;
}

// A float handler that notes whether the main-state mutex is held while a
// script value is converted.
class ProbeHandler : public LuaPropertyD<float>
{
public:
  void FromLua(const luabridge::LuaRef& reference, Any& target) const override
  {
    Probe& probe = ProbeState();
    ++probe.conversions;
    std::mutex* mutex = LuaSystem::Get().GetMainMutex();
    probe.sawLock = false;
    if (mutex)
    {
      if (mutex->try_lock())
        mutex->unlock();
      else
        probe.sawLock = true;
    }
    LuaPropertyD<float>::FromLua(reference, target);
  }
};

struct RunState
{
  std::string folder;
  std::string data;
  std::string startup;
  // Not owned: the level space takes the system over in SetUp, and this pointer is only for
  // access.
  VirtualSystem* actions = nullptr;
};

RunState& TheSetup()
{
  static RunState setup;
  return setup;
}

class Environment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    RunState& setup = TheSetup();
    setup.folder = TestSupport::MakeTemporaryFolder("emberhollow-luacomponents");
    // Ends the set-up on failure; an empty folder would turn the data path below into "/Data/".
    ASSERT_FALSE(setup.folder.empty());
    setenv("XDG_DATA_HOME", (setup.folder + "/home").c_str(), 1);
    setup.data = setup.folder + "/Data/";
    std::filesystem::copy(std::string(EMBERHOLLOW_TEST_DIR) + "/Data", setup.data,
                          std::filesystem::copy_options::recursive);
    Util::File::SetDataDirectory(setup.data);
    LuaProperty::Enter("ProbeFloat", std::make_shared<ProbeHandler>());
    GameLog::Get().Open("");

    Engine::Space* level = Engine::SpaceManager::Get().GetSpace(0);
    auto actions = std::make_unique<VirtualSystem>(setup.data + "LuaScripts/Systems/Actions.lua");
    // Taken before the move below, which leaves the unique_ptr empty.
    setup.actions = actions.get();
    level->AddSystem(std::move(actions), &Meta::TypeOf<VirtualSystem>());

    setup.startup = Capture([] { LuaSystem::Get().Initialize(); });
    setup.actions->Initialize();
    Engine::ArchetypeManager::Get().LoadArchetypes();
  }

  void TearDown() override
  {
    std::error_code ignored;
    std::filesystem::remove_all(TheSetup().folder, ignored);
  }
};

// Before main: reports stay on (Retry), and the environment is installed.
const bool g_Installed = [] {
  setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
  ::testing::AddGlobalTestEnvironment(new Environment);
  return true;
}();
}

const std::string& Data()
{
  return TheSetup().data;
}

const std::string& StartupOutput()
{
  return TheSetup().startup;
}

VirtualSystem& Actions()
{
  return *TheSetup().actions;
}

Engine::Space& Level()
{
  return *Engine::SpaceManager::Get().GetSpace(0);
}

int ProbeConversions()
{
  return ProbeState().conversions;
}

bool ProbeSawLock()
{
  return ProbeState().sawLock;
}

std::string RunLua(const std::string& code)
{
  return TestSupport::RunLua(State(), code);
}

std::string EvalLua(const std::string& expression)
{
  return TestSupport::EvalLua(State(), expression);
}

std::string Capture(const std::function<void()>& action)
{
  // Text buffered earlier goes out first, so it is not counted as the action's. GoogleTest allows
  // one stdout capture at a time, so the action must not call Capture itself.
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

std::unique_ptr<LuaComponent> MakeComponent(const std::string& typeName)
{
  std::unique_ptr<Component> made = LuaSystem::Get().CreateLuaComponent(typeName);
  // The cast is unchecked and relies on the factory returning a LuaComponent; a null result stays
  // null.
  return std::unique_ptr<LuaComponent>(static_cast<LuaComponent*>(made.release()));
}

void SetGlobal(const std::string& name, LuaComponent& component)
{
  lua_State* L = State();
  // Lua receives a pointer without ownership, so the component must outlive every use of the
  // global.
  luabridge::UserdataPtr::push(L, static_cast<void*>(&component),
                               luabridge::ClassKey<LuaComponent>::classKey());
  lua_setglobal(L, name.c_str());
}

int CountOf(const std::string& text, const std::string& part)
{
  int count = 0;
  // Advancing by one character counts overlapping matches: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string ReadFile(const std::string& path)
{
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
  // The temporary stream closes at the end of the statement, so the text can be read back right
  // after the call.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
}
