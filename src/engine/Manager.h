#pragma once
#include "engine/EventManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Meta
{
class Data;
}
class Event;
class ScriptEvent;
class System;

namespace Engine
{
// The engine object: the ordered list of engine-wide systems, the engine-wide
// event manager and the frame loop.  The list's order is the order of
// initialisation and of update every frame.  The manager does not own the
// systems; destroying it releases the list only.
class Manager
{
public:
  static Manager& Get();
  // Destroys the manager (shutdown); a later Get makes a new one.
  static void Destroy();
  static bool Exists();

  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  virtual ~Manager() = default;

  virtual const Meta::Data* GetType() const;

  void AddSystem(System* system) { m_Systems.push_back(system); }
  const std::vector<System*>& GetSystems() const { return m_Systems; }
  EventManager& GetEventManager() { return m_EventManager; }

  // Loads the settings, initialises every system in list order, saves the
  // settings.
  void Initialize();
  // The frame loop, one turn per game state; returns when the game has ended.
  void Run();
  // One frame: clamps dt, runs the debug script's "DebugUpdate", updates
  // every system in list order, each timed under its type name.
  void RunFrame();

  // Sends the event to the engine's event manager, then to each space that
  // is not paused, under the event's type name or under the given name.
  void BroadcastEventByType(Event* event);
  void BroadcastEventNamed(const std::string& eventName, Event* event);
  static void BroadcastEvent(const std::string& eventName, Event* event);
  // The script function Manager.BroadcastEvent: a script event under the name.
  static void BroadcastEvent(const std::string& eventName, ScriptEvent* event);

  // Clears the running flag; the loop ends at the next change of game state.
  static void EndGame();
  bool IsRunning() const { return m_Running; }

  // The status the program ends with after its shutdown: 0 unless a script
  // asked for another when it ended the game (os.exit).
  void SetExitStatus(int status) { m_ExitStatus = status; }
  int GetExitStatus() const { return m_ExitStatus; }
  // Ends the game with the status through its shutdown, as a stop signal
  // does: the next game state is Quit and nothing may keep the game going
  // (os.exit).  Asked before the frame loop, no game state is entered.
  void EndWithStatus(int status);
  // True from EndWithStatus until the frame loop has left the frames (the
  // end is taken: the state is left and the game shut down).  Scripts do
  // not run meanwhile.
  bool IsEndPending() const { return m_EndPending; }

  // The debug script's part of the frame: run before the systems every
  // frame.  The scripting layer installs it (it loads "DebugScript.lua" and
  // calls its "DebugUpdate").
  struct DebugScript
  {
    virtual ~DebugScript() = default;
    virtual void DebugUpdate() = 0;
  };
  using DebugScriptFactory = std::unique_ptr<DebugScript> (*)();
  static void SetDebugScriptFactory(DebugScriptFactory factory);

private:
  // A stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) that arrived ends the game: the next
  // game state is Quit, so the loop ends through the normal shutdown.  A
  // person's key press that the window can ask about asks for Quit as the
  // game's own ways out do (AskBeforeQuit may keep the game going).
  void TakeStopSignal();
  // When the next state is Quit, the game state hooks may keep the current
  // state running instead (GameStateHooks::MayQuit), unless a stop signal
  // asked for the end.
  void AskBeforeQuit();

  std::vector<System*> m_Systems;
  bool m_Running = true;
  // A stop signal or os.exit asked for the end: nothing may keep the game going.
  bool m_Stopping = false;
  bool m_EndPending = false;
  int m_ExitStatus = 0;
  EventManager m_EventManager;
  DebugScript* m_DebugScript = nullptr;
};
}
