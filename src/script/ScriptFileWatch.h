#pragma once

class LuaScriptFile;

// Connects the script-file cache to the file watcher: a watched file is
// loaded at once and compiled again whenever it changes on disk (the
// watcher's update calls back on the main thread).
namespace ScriptFileWatch
{
void Watch(LuaScriptFile* file);
// Ends the watch; the file must not be called back afterwards.
void Unwatch(LuaScriptFile* file);
}
