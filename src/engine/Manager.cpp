#include "engine/Manager.h"

#include "core/GameLog.h"
#include "core/SingleInstance.h"
#include "core/StartupTimes.h"
#include "engine/Event.h"
#include "engine/FrameRateController.h"
#include "engine/FrameTimer.h"
#include "engine/GameState.h"
#include "engine/GameStateHooks.h"
#include "engine/GameStateManager.h"
#include "engine/Settings.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "engine/System.h"
#include "engine/TypeRecord.h"
#include "platform/StopSignal.h"

namespace Engine
{
namespace
{
SingleInstance<Manager> g_Instance;
Manager::DebugScriptFactory g_DebugScriptFactory = nullptr;

// The longest frame time any system is given, as a float.
constexpr float kLongestFrame = 1.0f / 30.0f;
}

Manager& Manager::Get()
{
  return g_Instance.Get();
}

void Manager::Destroy()
{
  g_Instance.Destroy();
}

bool Manager::Exists()
{
  return g_Instance.Exists();
}

const Meta::Data* Manager::GetType() const
{
  return &Meta::TypeOf<Engine::Manager>();
}

void Manager::SetDebugScriptFactory(DebugScriptFactory factory)
{
  g_DebugScriptFactory = factory;
}

void Manager::Initialize()
{
  {
    Core::StartupPhase phase("settings");
    Settings::Get().LoadSettings("Settings.txt");
  }
  for (std::size_t i = 0; i < m_Systems.size(); ++i)
  {
    // Each system's own time; the phases its start-up names itself (the
    // window, the GPU device, the shader stages, ...) are taken out of it.
    Core::StartupPhase phase(TypeName(m_Systems[i]->GetType()));
    Platform::StopSignal::StartGoesOn();
    m_Systems[i]->Initialize();
  }
  Core::StartupPhase phase("settings");
  Settings::Get().SaveSettings("Settings.txt");
}

void Manager::RunFrame()
{
  FrameRateController& frameRate = FrameRateController::Get();
  if (frameRate.GetFrameTime() > kLongestFrame)
    frameRate.SetFrameTime(kLongestFrame);
  const float dt = frameRate.GetFrameTime();

  if (m_DebugScript)
    m_DebugScript->DebugUpdate();

  // The list may grow while it is walked; read its length at every step.
  for (std::size_t i = 0; i < m_Systems.size(); ++i)
  {
    System* system = m_Systems[i];
    StartTimer(TypeName(system->GetType()));
    system->Update(dt);
    StopTimer();
  }
}

void Manager::TakeStopSignal()
{
  // A person's Ctrl+C in the terminal, while the window can ask, ends the
  // game as its other ways out do: asking first about what is unsaved.
  if (Platform::StopSignal::TakeAskingPress())
    GameStateManager::SetNext(GameStateManager::Quit);
  if (!Platform::StopSignal::Pending())
    return;
  // Scripts run again from here on, for the shutdown.
  Platform::StopSignal::Acknowledge();
  GameLog::Get().Write("INFO", "A stop signal ends the game.", nullptr, nullptr, 0);
  m_Stopping = true;
  GameStateManager::SetNext(GameStateManager::Quit);
}

void Manager::AskBeforeQuit()
{
  GameStateManager& states = GameStateManager::Get();
  if (states.GetNextIndex() != GameStateManager::Quit)
    return;
  // A stop signal ends the game whatever the hooks answer; otherwise they
  // may keep the current state running (to ask the user first).
  const bool canWait = !m_Stopping;
  if (!GameStateHooks::Installed().MayQuit(canWait) && canWait)
    GameStateManager::SetNext(states.GetCurrentIndex());
}

void Manager::Run()
{
  std::unique_ptr<DebugScript> debugScript;
  if (g_DebugScriptFactory)
    debugScript = g_DebugScriptFactory();
  m_DebugScript = debugScript.get();

  GameStateManager& states = GameStateManager::Get();
  if (states.GetCurrentIndex() == GameStateManager::Quit || m_Stopping)
    m_Running = false;
  bool firstFrame = true;

  while (m_Running)
  {
    // Enter the current state.
    {
      Core::StartupPhase phase(firstFrame ? "first game state" : "later game states");
      if (firstFrame)
        Platform::StopSignal::StartGoesOn();
      if (states.GetCurrentIndex() == GameStateManager::Restart)
        states.EnterRestart();
      else
        states.LoadState();
      if (GameState* state = GameStateManager::GetCurrentState())
      {
        GameStateHooks::Installed().StateBegins(*state);
        state->Initialize();
      }
      // Whether the window can ask before the game ends (a display, and
      // hooks that ask) holds for the state's frames: it is looked up once
      // here, not in every frame.
      Platform::StopSignal::SetPressMayAsk(GameStateHooks::Installed().CanAskBeforeQuit());
    }

    while (states.GetCurrentIndex() == states.GetNextIndex())
    {
      if (firstFrame)
      {
        {
          Core::StartupPhase phase("first frame");
          Platform::StopSignal::StartGoesOn();
          RunFrame();
        }
        firstFrame = false;
        // From here on a stop signal waits for frames as long as they take.
        Platform::StopSignal::StartEnds();
        Core::StartupTimes::Get().WriteIfAsked();
      }
      else
        RunFrame();
      TakeStopSignal();
      AskBeforeQuit();
    }
    // The frames are over: an end that a script asked for is taken.
    m_EndPending = false;
    // Leaving the last state is the shutdown's start: a stop signal no
    // longer cuts its scripts short.
    if (states.GetNextIndex() == GameStateManager::Quit)
      Platform::StopSignal::ShutdownBegins();

    // Leave it.
    if (GameState* state = GameStateManager::GetCurrentState())
    {
      state->Uninitialize();
      if (states.GetNextIndex() != GameStateManager::Restart)
        state->Unload();
      GameStateHooks::Installed().StateEnds(*state);
    }

    SpaceManager& spaces = SpaceManager::Get();
    for (std::size_t i = 0; i < spaces.GetSpaceCount(); ++i)
      spaces.GetSpace(static_cast<unsigned>(i))->GarbageCollectObjects();

    states.AdvanceState();
    if (states.GetCurrentIndex() == GameStateManager::Quit)
      m_Running = false;
  }

  m_DebugScript = nullptr;
  // Also when no frame ran: the shutdown is never cut by a stop signal's
  // time limit, nor its scripts by a program's stop signal.
  Platform::StopSignal::StartEnds();
  Platform::StopSignal::ShutdownBegins();
  // Also an end asked for before the first frame: the shutdown goes on.
  m_EndPending = false;
}

void Manager::BroadcastEventByType(Event* event)
{
  if (event)
    BroadcastEventNamed(TypeName(event->GetType()), event);
}

void Manager::BroadcastEventNamed(const std::string& eventName, Event* event)
{
  m_EventManager.SendEvent(eventName, event);
  SpaceManager& spaces = SpaceManager::Get();
  for (std::size_t i = 0; i < spaces.GetSpaceCount(); ++i)
  {
    Space* space = spaces.GetSpace(static_cast<unsigned>(i));
    if (!space->IsPaused())
      space->BroadcastEvent(eventName, event);
  }
}

void Manager::BroadcastEvent(const std::string& eventName, Event* event)
{
  Get().BroadcastEventNamed(eventName, event);
}

void Manager::BroadcastEvent(const std::string& eventName, ScriptEvent* event)
{
  std::string ownName;
  if (Event* sent = Event::ResolveScriptEvent(event, ownName))
    Get().BroadcastEventNamed(eventName, sent);
}

void Manager::EndGame()
{
  Get().m_Running = false;
}

void Manager::EndWithStatus(int status)
{
  m_ExitStatus = status;
  m_Stopping = true;
  m_EndPending = true;
  GameStateManager::SetNext(GameStateManager::Quit);
}
}
