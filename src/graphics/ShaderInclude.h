#pragma once
#include "graphics/ShaderCache.h"
#include "platform/shader/ShaderCompiler.h"

#include <list>
#include <string>
#include <vector>

namespace Graphics
{
// The include handler of the shader compiler: "#include" names files of one
// folder (the data folder's "Shaders/") whether written with quotes or angle
// brackets, and nested includes resolve to that folder too.  Each open
// include keeps its own contents until its Close, so nested includes never
// overwrite text the compiler still reads.
class ShaderInclude : public Platform::ShaderIncludeHandler
{
public:
  ShaderInclude(std::string localDirectory, std::string systemDirectory);

  // Reads the file as text (carriage returns before line feeds dropped,
  // the difference kept as trailing blanks, zero characters made blanks) and
  // adds its path to `m_IncludedFiles` of the preprocessor.
  bool Open(IncludeType type, const std::string& fileName, const char** data,
            size_t* size) override;
  void Close(const char* data) override;
  // The file the include names and why it cannot be read.
  std::string OpenFailure(IncludeType type, const std::string& fileName) const override;
  // The include file's path as under the data folder ("Shaders/Globals.hlsl"),
  // as a stage file is named in messages.
  std::string MessageName(IncludeType type, const std::string& fileName) const override;

  void SetDirectories(std::string localDirectory, std::string systemDirectory);
  const std::string& GetLocalDirectory() const { return m_LocalDirectory; }
  const std::string& GetSystemDirectory() const { return m_SystemDirectory; }
  // Where the paths of opened includes are appended (the preprocessor's list).
  void SetIncludedFiles(std::vector<std::string>* list) { m_IncludedFiles = list; }
  // Where each opened include is also recorded with the size and hash of
  // the bytes read, for the shader cache (none when null).
  void SetIncludeRecords(std::vector<ShaderCache::IncludedFile>* records) { m_Records = records; }

  // Number of includes currently open.
  size_t OpenCount() const { return m_Buffers.size(); }

private:
  // The path the include of `fileName` reads; false for an unknown type.
  bool PathOf(IncludeType type, const std::string& fileName, std::string& path) const;

  std::string m_LocalDirectory;
  std::string m_SystemDirectory;
  std::list<std::string> m_Buffers;
  std::vector<std::string>* m_IncludedFiles = nullptr;
  std::vector<ShaderCache::IncludedFile>* m_Records = nullptr;
};
}
