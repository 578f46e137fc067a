// The engine manager: system order, the frame loop over game states (and
// what it tells the game-state hooks), the 1/30 s clamp and broadcasts.
#include "EngineTestTypes.h"

#include "core/GameLog.h"
#include "engine/Event.h"
#include "engine/FrameRateController.h"
#include "engine/FrameTimer.h"
#include "engine/GameObject.h"
#include "engine/GameState.h"
#include "engine/GameStateHooks.h"
#include "engine/GameStateManager.h"
#include "engine/Manager.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "luabridge/ScriptError.h"
#include "platform/StopSignal.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

namespace
{
using EngineTest::Journal;
using EngineTest::ProbeSystem;

// Carries no data and has no type record. That is enough here because the listeners in these tests
// ignore the event they are handed and note only that it came.
class TestEvent : public Event
{
public:
  const Meta::Data* GetType() const override { return nullptr; }
};

// Records the names under which the frame times its systems.
class TimerNames : public Engine::TimerListener
{
public:
  void OnStart(const std::string& name) override { names.push_back(name); }
  // Stops are not recorded, so a timer started inside another would be listed like an outer one.
  // Comparing the names with the journal works only while a frame starts one timer for each probe.
  void OnStop() override {}
  std::vector<std::string> names;
};

// A manager of its own for each test, with probe systems and a game-state
// manager whose states write their hooks to the journal.
class ManagerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    EngineTest::RegisterTestTypes();
    Journal().clear();
    // Both managers are reached through static calls and outlive a fixture, so systems or states
    // left by an earlier test would otherwise take part in this one.
    Engine::Manager::Destroy();
    GameStateManager::Destroy();
    Engine::SetTimerListener(&m_Timers);
  }
  void TearDown() override
  {
    // The listener is a plain pointer to a member of the fixture, so it must be taken back before
    // gtest deletes the fixture.
    Engine::SetTimerListener(nullptr);
    // The manager holds plain pointers to the probes, which m_Probes keeps alive until the fixture
    // itself is destroyed. Destroying the manager here makes sure that it goes first.
    Engine::Manager::Destroy();
    GameStateManager::Destroy();
    // The controller is shared by the whole process and keeps the last time set, so a test that
    // changed it would otherwise pass its value on to the next.
    FrameRateController::Get().SetFrameTime(1.0f / 60.0f);
  }

  // The fixture owns the probe and the manager gets only its address. The vector holds unique_ptrs
  // because adding a second probe may move its elements: the pointers move, the probes stay where
  // they are, and references returned earlier remain valid.
  ProbeSystem& AddProbe(const std::string& name)
  {
    m_Probes.push_back(std::make_unique<ProbeSystem>(name, EngineTest::ProbeSystemType(name)));
    Engine::Manager::Get().AddSystem(m_Probes.back().get());
    return *m_Probes.back();
  }

  GameState& AddState(const std::string& name)
  {
    GameState& state = GameStateManager::Get().AddGameState(name);
    state.SetScriptHandler([](GameState& s, const std::string& hook, float) {
      // Update is left out so that the journal holds just the hooks of entering and leaving a
      // state, and the expected lists need not count one entry per frame.
      if (hook != "Update")
        Journal().push_back(s.GetName() + "." + hook);
    });
    return state;
  }

  TimerNames m_Timers;
  std::vector<std::unique_ptr<ProbeSystem>> m_Probes;
};

TEST_F(ManagerTest, SystemsUpdateInListOrderEachTimedUnderItsTypeName)
{
  for (const char* name : {"Automation", "Window", "EditorSystem", "Lua"})
    AddProbe(name);
  Engine::Manager::Get().RunFrame();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Automation", "Window", "EditorSystem", "Lua"}));
  // A probe writes its bare name when it updates, and its type record is made from the same name,
  // so the journal doubles as the expected list of timers.
  EXPECT_EQ(m_Timers.names, Journal());
}

TEST_F(ManagerTest, InitializeRunsEverySystemsInitializeInListOrder)
{
  AddProbe("first");
  AddProbe("second");
  Engine::Manager::Get().Initialize();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"first:Initialize", "second:Initialize"}));
}

TEST_F(ManagerTest, NoSystemIsGivenMoreThanAThirtiethOfASecond)
{
  ProbeSystem& probe = AddProbe("probe");
  FrameRateController& frameRate = FrameRateController::Get();
  // 0.5 is far above the limit and 0.034 just above 0.0333, so both come out as 1/30. 0.02 passes
  // unchanged, and 1/30 itself is the largest value allowed.
  for (const float measured : {0.5f, 0.034f, 0.02f, 1.0f / 30.0f})
  {
    frameRate.SetFrameTime(measured);
    Engine::Manager::Get().RunFrame();
  }
  ASSERT_EQ(probe.dts.size(), 4u);
  EXPECT_FLOAT_EQ(probe.dts[0], 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(probe.dts[1], 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(probe.dts[2], 0.02f);
  EXPECT_FLOAT_EQ(probe.dts[3], 1.0f / 30.0f);
  // EXPECT_FLOAT_EQ accepts values a few rounding steps apart, so a time slightly over the limit
  // would pass the checks above. This comparison has no such tolerance.
  for (const float dt : probe.dts)
    EXPECT_LE(dt, 1.0f / 30.0f);
}

TEST_F(ManagerTest, RunEntersAStateRunsFramesUntilQuitAndLeavesIt)
{
  AddState("Menu");
  // The state has to be added before it is named here, since an unknown name is reported and
  // another state is used instead.
  GameStateManager::SetInitialState("Menu");
  int frames = 0;
  AddProbe("probe").onUpdate = [&] {
    if (++frames == 3)
      GameStateManager::SetNext(GameStateManager::Quit);
  };
  Engine::Manager::Get().Run();
  EXPECT_EQ(frames, 3) << "the frame that asks for the change still runs whole";
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Menu.Load", "Menu.Initialize", "probe", "probe",
                                                 "probe", "Menu.Uninitialize", "Menu.Unload"}));
  EXPECT_FALSE(Engine::Manager::Get().IsRunning());
}

TEST_F(ManagerTest, RestartReentersWithoutUnloadAndLoadThenAStateChangeLoadsTheNext)
{
  AddState("Level");
  AddState("Credits");
  GameStateManager::SetInitialState("Level");
  int frames = 0;
  // Frame 1 asks for a restart, which gives Uninitialize and Initialize with no Unload or Load
  // between them. Frame 2 names another state, so Level is unloaded and Credits loaded. Frame 3
  // quits, and Credits gets both of its leaving hooks.
  AddProbe("probe").onUpdate = [&] {
    ++frames;
    if (frames == 1)
      GameStateManager::SetNext(GameStateManager::Restart);
    else if (frames == 2)
      GameStateManager::SetNextState("Credits");
    else if (frames == 3)
      GameStateManager::SetNext(GameStateManager::Quit);
  };
  Engine::Manager::Get().Run();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Level.Load", "Level.Initialize", "probe",
                                                 "Level.Uninitialize", "Level.Initialize", "probe",
                                                 "Level.Uninitialize", "Level.Unload",
                                                 "Credits.Load", "Credits.Initialize", "probe",
                                                 "Credits.Uninitialize", "Credits.Unload"}));
}

namespace
{
// Game-state hooks that journal the states' beginnings and ends and keep
// the game going at its first end.
class JournalingHooks : public GameStateHooks
{
public:
  void StateBegins(GameState& state) override { Journal().push_back(state.GetName() + " begins"); }
  void StateEnds(GameState& state) override { Journal().push_back(state.GetName() + " ends"); }
  // The counter goes up before the comparison: the first call gives 1 > 1 and refuses, the second
  // gives 2 > 1 and agrees. Calls that cannot wait are counted too.
  bool MayQuit(bool canWait) override
  {
    Journal().push_back(canWait ? "may quit?" : "quitting");
    return ++asked > 1;
  }
  int asked = 0;
  // Declared after the counter, so the counter is set before the object is handed over, and the
  // installation is destroyed before the counter and the base class.
  Installation installation{*this};
};
}

TEST_F(ManagerTest, TheHooksSeeEachStateBeginAndEndAndMayKeepTheGameGoingOnce)
{
  AddState("Menu");
  GameStateManager::SetInitialState("Menu");
  JournalingHooks hooks;
  int frames = 0;
  // The refusal after frame 1 lets a second frame run, which asks again and is allowed to quit, so
  // there is no third "probe" entry.
  AddProbe("probe").onUpdate = [&] {
    ++frames;
    if (frames == 1 || frames == 2)
      GameStateManager::SetNext(GameStateManager::Quit);
  };
  Engine::Manager::Get().Run();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Menu.Load", "Menu begins", "Menu.Initialize",
                                                 "probe", "may quit?", "probe", "may quit?",
                                                 "Menu.Uninitialize", "Menu.Unload", "Menu ends"}));
}

TEST_F(ManagerTest, AStopSignalEndsTheGameWhateverTheHooksAnswer)
{
  AddState("Menu");
  GameStateManager::SetInitialState("Menu");
  JournalingHooks hooks;
  // The hooks would refuse this first request, as their counter stands at 1. The game ends all the
  // same, because MayQuit is told that it cannot wait and its answer then changes nothing.
  AddProbe("probe").onUpdate = [] { Platform::StopSignal::Request(); };
  Engine::Manager::Get().Run();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Menu.Load", "Menu begins", "Menu.Initialize",
                                                 "probe", "quitting", "Menu.Uninitialize",
                                                 "Menu.Unload", "Menu ends"}));
  // The request is not tied to this fixture, so it is taken back here; otherwise it could end the
  // run of a later test.
  Platform::StopSignal::Acknowledge();
}

// Reproducer: a script's SetNextState with a name of no state did nothing
// without a word, and a misspelt initial state left no state to run.
TEST_F(ManagerTest, AStateNameOfNoStateChangesNothingAndSaysSo)
{
  AddState("Play");
  AddState("Other");
  const std::string log =
    TestSupport::CaptureLog([] { GameStateManager::SetInitialState("Plya"); });
  EXPECT_NE(log.find("[ERROR] SetInitialState: there is no game state named \"Plya\""),
            std::string::npos)
    << log;
  ASSERT_NE(GameStateManager::GetCurrentState(), nullptr);
  EXPECT_EQ(GameStateManager::GetCurrentState()->GetName(), "Play") << "the first state stands in";

  // A valid next state is set first, one that differs from the current state. A failing call that
  // fell back to the current state would then show as a changed number below.
  GameStateManager::SetNextState("Other");
  const int next = GameStateManager::GetNext();
  std::string message;
  try
  {
    GameStateManager::SetNextState("Gameplay");
  }
  catch (const luabridge::ScriptError& error)
  {
    message = error.what();
  }
  EXPECT_EQ(message, "GameStateManager.SetNextState: there is no game state named \"Gameplay\"; "
                     "the next state stays as it was.\nGame states: \"Other\", \"Play\"");
  EXPECT_EQ(GameStateManager::GetNext(), next);
}

TEST_F(ManagerTest, EndGameLetsTheFramesGoOnUntilTheNextStateChange)
{
  AddState("Play");
  AddState("Other");
  GameStateManager::SetInitialState("Play");
  int frames = 0;
  // EndGame in frame 1 does not stop the loop, and frames 2 to 4 still run. The change asked for
  // in frame 4 then ends the game: Play is unloaded, and Other is not loaded after it.
  AddProbe("probe").onUpdate = [&] {
    ++frames;
    if (frames == 1)
      Engine::Manager::EndGame();
    if (frames == 4)
      GameStateManager::SetNextState("Other");
  };
  Engine::Manager::Get().Run();
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(Journal().back(), "Play.Unload");
}

TEST_F(ManagerTest, QuitAsTheCurrentStateReturnsAtOnce)
{
  AddState("Play");
  GameStateManager::SetInitialState("Play");
  GameStateManager::SetNext(GameStateManager::Quit);
  // Advancing by hand makes Quit the current state before Run starts, so Run finds no state to
  // enter. The probe is there to show any frame that ran after all.
  GameStateManager::Get().AdvanceState();
  AddProbe("probe");
  Engine::Manager::Get().Run();
  EXPECT_TRUE(Journal().empty());
}

TEST_F(ManagerTest, StateChangeCollectsTheObjectsDestroyedInEverySpace)
{
  AddState("Play");
  GameStateManager::SetInitialState("Play");
  Engine::Space* hud = Engine::Space::HUD();
  auto object = std::make_unique<GameObject>();
  object->AddComponent(std::make_unique<EngineTest::Probe>("hud-object"));
  GameObject* placed = hud->AddObject(std::move(object), true);
  // The space manager is not among the systems of this test, so no space is updated during the
  // frame. The object can therefore go only in the collection that comes with the state change.
  AddProbe("probe").onUpdate = [&] {
    placed->Destroy();
    GameStateManager::SetNext(GameStateManager::Quit);
  };
  Engine::Manager::Get().Run();
  EXPECT_EQ(EngineTest::Count("hud-object:destroyed"), 1);
}

TEST_F(ManagerTest, BroadcastReachesTheEngineAndEverySpaceThatIsNotPaused)
{
  struct Listener
  {
    std::vector<std::string>* log;
    std::string name;
    void On(Event*) { log->push_back(name); }
  };
  std::vector<std::string> log;
  Listener engine{&log, "engine"};
  std::vector<Listener> spaces;
  Engine::SpaceManager& manager = Engine::SpaceManager::Get();
  // Connect is given the addresses of the elements, so the vector must not reallocate once the
  // binds exist. All elements are added before the first bind is made.
  spaces.reserve(3);
  for (unsigned i = 0; i < 3; ++i)
    spaces.push_back(Listener{&log, manager.GetSpace(i)->GetName()});
  Engine::Manager::Get().GetEventManager().Connect(&engine, &Listener::On, "Ping");
  for (unsigned i = 0; i < 3; ++i)
    manager.GetSpace(i)->GetEventManager().Connect(&spaces[i], &Listener::On, "Ping");

  // Space 1 is the HUD, the one name absent from the expected log. The pause is lifted again below
  // because the spaces outlive this test.
  manager.GetSpace(1)->SetPause(true);
  TestEvent event;
  Engine::Manager::BroadcastEvent("Ping", &event);
  manager.GetSpace(1)->SetPause(false);
  EXPECT_EQ(log, (std::vector<std::string>{"engine", "Level", "Menu"}));

  // The listeners are locals while the spaces live on, so these binds must be gone before the
  // function returns.
  for (unsigned i = 0; i < 3; ++i)
    manager.GetSpace(i)->GetEventManager().DisconnectAll(&spaces[i]);
}

TEST_F(ManagerTest, GameStateReceivesTheEventsItRegisteredUntilItUnloads)
{
  GameState& state = AddState("Play");
  std::vector<std::string> handled;
  state.SetEventHandler(
    [&](GameState&, const std::string& handler, Event*) { handled.push_back(handler); });
  // Load and Unload are called directly, without Run. Registered without a handler name, Ping is
  // handled as "PingEvent"; Pong uses the name it was given. The last Ping comes after Unload and
  // adds no third entry.
  state.Load();
  state.RegisterEvent("Ping");
  state.RegisterEvent("Pong", "OnPong");
  TestEvent event;
  Engine::Manager::BroadcastEvent("Ping", &event);
  Engine::Manager::BroadcastEvent("Pong", &event);
  state.Unload();
  Engine::Manager::BroadcastEvent("Ping", &event);
  EXPECT_EQ(handled, (std::vector<std::string>{"PingEvent", "OnPong"}));
}

TEST_F(ManagerTest, WithoutAnyGameStateTheReportIsMadeAndTheGameEnds)
{
  // The probe would write to the journal if a frame ran, which gives the check for an empty
  // journal something to catch.
  AddProbe("probe");
  GameLog::Get().Open("");
  testing::internal::CaptureStdout();
  Engine::Manager::Get().Run();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("[FATAL] Invalid game state!"), std::string::npos) << output;
  EXPECT_TRUE(Journal().empty()) << "no frame runs without a state";
  EXPECT_FALSE(Engine::Manager::Get().IsRunning());
}
}
