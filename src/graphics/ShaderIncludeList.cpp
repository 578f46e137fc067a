/*
 * Keeps, for each include file, the shaders that included it and recompiles them when the file
 * changes. AddShaderInclude makes the list and its file watch together on a path's first use, and
 * the watch calls ReloadShaders on that list.
 */
#include "graphics/ShaderIncludeList.h"

#include "engine/FileWatcher.h"
#include "graphics/Shader.h"

#include <algorithm>

namespace Graphics
{
void ShaderIncludeList::ReloadShaders(const std::string& path)
{
  // Each reload takes the stage out of this very list and puts it back, so
  // the walk goes over a copy.
  const std::vector<Shader*> shaders = m_Shaders;
  for (Shader* shader : shaders)
    shader->Reload(path);
}

void ShaderIncludeList::Remove(Shader* shader)
{
  const auto it = std::find(m_Shaders.begin(), m_Shaders.end(), shader);
  if (it != m_Shaders.end())
    m_Shaders.erase(it);
}

ShaderIncludeTable::~ShaderIncludeTable()
{
  // The watch callbacks hold raw list pointers, so they go before the lists do, unless the watcher
  // is already gone.
  if (FileWatcher::Exists())
    for (const auto& entry : m_Lists)
      FileWatcher::Get().RemoveFile(entry.first);
}

void ShaderIncludeTable::AddShaderInclude(const std::string& path, Shader* shader)
{
  // Lists are not erased while the table lives, even when empty, so the address the callback
  // captures stays good.
  std::unique_ptr<ShaderIncludeList>& list = m_Lists[path];
  if (!list)
  {
    list = std::make_unique<ShaderIncludeList>();
    ShaderIncludeList* watched = list.get();
    FileWatcher::Get().AddFile(
      path, false, [watched](const std::string& changed) { watched->ReloadShaders(changed); });
  }
  list->Add(shader);
}

void ShaderIncludeTable::RemoveShaderInclude(const std::string& path, Shader* shader)
{
  const auto it = m_Lists.find(path);
  if (it != m_Lists.end())
    it->second->Remove(shader);
}

ShaderIncludeList* ShaderIncludeTable::Find(const std::string& path)
{
  const auto it = m_Lists.find(path);
  return it == m_Lists.end() ? nullptr : it->second.get();
}
}
