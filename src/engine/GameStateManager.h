#pragma once
#include "engine/System.h"

#include <memory>
#include <string>
#include <unordered_map>

class GameState;

// Holds every game state by name and the indices of the previous, current
// and next state.  The frame loop of Engine::Manager changes states when the
// next index differs from the current one; this system's Update runs the
// current state's "Update".
class GameStateManager : public System
{
public:
  static constexpr int Invalid = -3;
  static constexpr int Quit = -2;
  static constexpr int Restart = -1;

  static GameStateManager& Get();
  // True when the single instance exists.
  static bool Exists();
  // Destroys the single instance; the next Get makes a new one.
  static void Destroy();

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // Adds a state under its name (replacing one of the same name) with the
  // next index; the first state added becomes the current one.
  GameState& AddGameState(const std::string& name);

  // Lists the state scripts of the data folder and creates their states.
  // Until scripts run, the scripting layer registers them through
  // AddGameState; this keeps the reflected entry point.
  static void RegisterGameStates();

  // The next state pointer and index become that state's.  An unknown name
  // changes nothing and throws luabridge::ScriptError naming it and the
  // states there are: a script calling it gets a Lua error it can catch.
  static void SetNextState(const std::string& name);
  // SetNextState, then the current state and the previous and current
  // indices become the next ones.  An unknown name is reported (an ERROR)
  // and changes nothing.
  static void SetInitialState(const std::string& name);
  static GameState* GetCurrentState();
  static GameState* GetGameState(const std::string& name);
  // The script property "Next".  Writing a state's index makes that state
  // the next one (the index alone would leave the next state pointer on
  // another state); Restart makes the current state the next one; any other
  // value (Quit, Invalid) is stored as the index only.
  static int GetNext();
  static void SetNext(int index);

  // Loads the current state.  Without one it reports "Invalid game state!"
  // and, when the user goes on, asks for Quit: there is nothing to run.
  void LoadState();

  int GetPreviousIndex() const { return m_PreviousIndex; }
  int GetCurrentIndex() const { return m_CurrentIndex; }
  int GetNextIndex() const { return m_NextIndex; }

  // The state change of the frame loop: restart bookkeeping on entry, and
  // previous <- current <- next on exit.
  void EnterRestart();
  void AdvanceState();

  GameStateManager();
  ~GameStateManager() override;

private:
  int m_PreviousIndex = 0;
  int m_NextIndex = 0;
  int m_CurrentIndex = 0;
  int m_StateCount = 0;
  std::unordered_map<std::string, std::shared_ptr<GameState>> m_States;
  std::shared_ptr<GameState> m_CurrentState;
  std::shared_ptr<GameState> m_NextState;
};
