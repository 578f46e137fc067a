#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Graphics
{
class Shader;

// The stages that included one file in their last successful compilation.
// A change of the file recompiles every one of them.
class ShaderIncludeList
{
public:
  // The file watcher's callback for the include file.
  void ReloadShaders(const std::string& path);

  void Add(Shader* shader) { m_Shaders.push_back(shader); }
  // Removes one entry of the stage (a stage that included the file twice is
  // listed twice).
  void Remove(Shader* shader);
  const std::vector<Shader*>& GetShaders() const { return m_Shaders; }

private:
  std::vector<Shader*> m_Shaders;
};

// The include lists by file path.  A path is watched from its first use on;
// stages enter and leave the lists as they compile, reload and are destroyed.
class ShaderIncludeTable
{
public:
  ShaderIncludeTable() = default;
  ~ShaderIncludeTable();
  ShaderIncludeTable(const ShaderIncludeTable&) = delete;
  ShaderIncludeTable& operator=(const ShaderIncludeTable&) = delete;

  void AddShaderInclude(const std::string& path, Shader* shader);
  void RemoveShaderInclude(const std::string& path, Shader* shader);
  // The list of a path; null when the path was never used.
  ShaderIncludeList* Find(const std::string& path);

private:
  std::map<std::string, std::unique_ptr<ShaderIncludeList>> m_Lists;
};
}
