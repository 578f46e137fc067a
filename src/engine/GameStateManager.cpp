/*
 * Keeps the table of game states and the bookkeeping by which one replaces another. A request
 * through SetNextState or SetNext only records the next state; Manager::Run sees that the next
 * index differs from the current one, leaves the old state and calls AdvanceState. Index and state
 * pointer travel in pairs, and negative indices are commands rather than states. The static
 * methods work on the single instance through Get.
 */
#include "engine/GameStateManager.h"

#include "core/GameLog.h"
#include "core/SingleInstance.h"
#include "engine/GameState.h"
#include "engine/TypeRecord.h"
#include "luabridge/ScriptError.h"

#include <algorithm>
#include <vector>

namespace
{
Engine::SingleInstance<GameStateManager> g_Instance;
}

GameStateManager& GameStateManager::Get()
{
  return g_Instance.Get();
}

bool GameStateManager::Exists()
{
  return g_Instance.Exists();
}

void GameStateManager::Destroy()
{
  g_Instance.Destroy();
}

GameStateManager::GameStateManager() = default;
GameStateManager::~GameStateManager() = default;

const Meta::Data* GameStateManager::GetType() const
{
  return &Meta::TypeOf<GameStateManager>();
}

void GameStateManager::Update(float dt)
{
  if (m_CurrentState)
    m_CurrentState->Update(dt);
}

GameState& GameStateManager::AddGameState(const std::string& name)
{
  // Indices count up from 0 and are not reused: replacing a state under the same name still takes
  // a fresh index. The first state gets 0, the value the current and next indices start with.
  auto state = std::make_shared<GameState>(name, m_StateCount++);
  m_States[name] = state;
  if (!m_CurrentState)
    m_CurrentState = state;
  return *state;
}

void GameStateManager::RegisterGameStates()
{
  // The state scripts are found and bound by the scripting layer, which adds
  // each state through AddGameState.
  Get();
}

void GameStateManager::SetNextState(const std::string& name)
{
  GameStateManager& manager = Get();
  auto it = manager.m_States.find(name);
  if (it == manager.m_States.end())
  {
    std::vector<std::string> names;
    for (const auto& entry : manager.m_States)
      names.push_back("\"" + entry.first + "\"");
    // The map has no fixed order, so sorting keeps the message the same from run to run.
    std::sort(names.begin(), names.end());
    std::string known;
    for (const std::string& state : names)
      known += (known.empty() ? "" : ", ") + state;
    throw luabridge::ScriptError("GameStateManager.SetNextState: there is no game state named \"" +
                                 name + "\"; the next state stays as it was.\nGame states: " +
                                 (known.empty() ? std::string("none") : known));
  }
  manager.m_NextState = it->second;
  manager.m_NextIndex = it->second->GetIndex();
}

void GameStateManager::SetInitialState(const std::string& name)
{
  // Checked first so that SetNextState, which throws for an unknown name, is reached only with a
  // known one.
  if (!GetGameState(name))
  {
    EH_ERROR("SetInitialState: there is no game state named \"" + name + "\"");
    return;
  }
  SetNextState(name);
  GameStateManager& manager = Get();
  manager.m_CurrentState = manager.m_NextState;
  manager.m_PreviousIndex = manager.m_NextIndex;
  manager.m_CurrentIndex = manager.m_NextIndex;
}

GameState* GameStateManager::GetCurrentState()
{
  return Get().m_CurrentState.get();
}

GameState* GameStateManager::GetGameState(const std::string& name)
{
  GameStateManager& manager = Get();
  auto it = manager.m_States.find(name);
  return it == manager.m_States.end() ? nullptr : it->second.get();
}

int GameStateManager::GetNext()
{
  return Get().m_NextIndex;
}

void GameStateManager::SetNext(int index)
{
  GameStateManager& manager = Get();
  if (index == Restart && manager.m_CurrentState)
  {
    // The state entered again is the current one.
    manager.m_NextState = manager.m_CurrentState;
  }
  else if (index >= 0)
  {
    // A state's index brings its state along, so that the index and the
    // state pointer never name two different states.
    for (const auto& [name, state] : manager.m_States)
    {
      // The map is keyed by name, so an index has to be searched for.
      if (state && state->GetIndex() == index)
      {
        manager.m_NextState = state;
        break;
      }
    }
  }
  manager.m_NextIndex = index;
}

void GameStateManager::LoadState()
{
  if (!m_CurrentState)
  {
    EH_FATAL("Invalid game state!");
    // Going on without a state leaves nothing to run: the game ends once the
    // (empty) state has been left.
    m_NextIndex = Quit;
    // With the next pointer cleared too, AdvanceState leaves no current state behind. The Quit
    // index keeps Manager::Run from running frames.
    m_NextState.reset();
    return;
  }
  m_CurrentState->Load();
}

void GameStateManager::EnterRestart()
{
  // Undoes the Restart marker that AdvanceState made current. Restarting state 2 gives previous 2,
  // current -1; here current and next both become 2 again, so the frames run.
  m_CurrentIndex = m_PreviousIndex;
  m_CurrentState = m_NextState;
  m_NextIndex = m_PreviousIndex;
}

void GameStateManager::AdvanceState()
{
  // The order matters: the current index must be saved before the next one overwrites it.
  m_PreviousIndex = m_CurrentIndex;
  m_CurrentIndex = m_NextIndex;
  m_CurrentState = m_NextState;
}
