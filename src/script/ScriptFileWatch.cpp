#include "script/ScriptFileWatch.h"

#include "script/LuaScriptFile.h"

#include "engine/FileWatcher.h"

namespace ScriptFileWatch
{
void Watch(LuaScriptFile* file)
{
  // The watcher loads the file at once, under its lock, and again on the
  // main thread whenever the file changes.
  FileWatcher::Get().AddFile(file->GetPath(), true, [file](const std::string&) { file->Load(); });
}

void Unwatch(LuaScriptFile* file)
{
  if (FileWatcher::Exists())
    FileWatcher::Get().RemoveFile(file->GetPath());
}
}
