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

// Installs how a state's script holds the values that scripts add to the
// state (GameState::SetScriptValueAccess).
void InstallScriptValueAccess();
}
