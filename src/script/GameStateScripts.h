#pragma once

// The scripts of the game states: every ".lua" file below the data folder's
// "LuaScripts/GameStates/" becomes a state of the game-state manager, named
// after the file, whose hooks ("Load", "Initialize", "Update" with dt,
// "Uninitialize", "Unload") and event handlers run its script's functions.
namespace GameStateScripts
{
// Lists the state scripts and adds one state per file (sub-folders included,
// in listing order; a later file of the same name replaces the state, every
// file takes an index).
void RegisterGameStates();

// The script interface of the game states: on "GameStateManager" the static
// functions SetNextState, SetInitialState, GetGameState and GetCurrentState
// and the static properties Invalid, Quit, Restart (read-only) and Next;
// on "GameState" GetName and RegisterEvent (event name, optional function
// name).  Writing Next with a state's index goes to that state; with Restart
// the current state is entered again.
void BindScriptInterface();
}
