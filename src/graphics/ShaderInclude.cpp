#include "graphics/ShaderInclude.h"

#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "graphics/Shader.h"

namespace Graphics
{
namespace
{
std::string Folder(std::string folder)
{
  for (char& c : folder)
    if (c == '\\')
      c = '/';
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}
}

ShaderInclude::ShaderInclude(std::string localDirectory, std::string systemDirectory)
{
  SetDirectories(std::move(localDirectory), std::move(systemDirectory));
}

void ShaderInclude::SetDirectories(std::string localDirectory, std::string systemDirectory)
{
  m_LocalDirectory = Folder(std::move(localDirectory));
  m_SystemDirectory = Folder(std::move(systemDirectory));
}

bool ShaderInclude::PathOf(IncludeType type, const std::string& fileName, std::string& path) const
{
  switch (type)
  {
  case IncludeType::Local: path = m_LocalDirectory; break;
  case IncludeType::System: path = m_SystemDirectory; break;
  default: return false;
  }
  for (char c : fileName)
    path += c == '\\' ? '/' : c;
  return true;
}

std::string ShaderInclude::MessageName(IncludeType type, const std::string& fileName) const
{
  std::string path;
  return PathOf(type, fileName, path) ? Shader::SourceNameOf(path) : fileName;
}

bool ShaderInclude::Open(IncludeType type, const std::string& fileName, const char** data,
                         size_t* size)
{
  *data = nullptr;
  *size = 0;
  std::string path;
  // Only the two kinds of include exist: another is a broken build.
  if (!PathOf(type, fileName, path))
  {
    EH_FATAL("An include of an unknown kind (" + std::to_string(static_cast<int>(type)) +
             ") asked for \"" + fileName + "\".");
    return false;
  }

  try
  {
    // The bytes as they are: the cache records their size and hash.
    std::string raw;
    if (!Util::ReadFileBytes(path, raw))
      return false;
    // Read as text, as the shader file itself is (without a byte-order
    // mark, with plain line ends); the buffer keeps the file's length, so
    // the bytes that went trail as blanks.
    std::string text = Util::TextOfFileBytes(raw);
    text.resize(raw.size(), ' ');
    for (char& c : text)
      if (c == '\0')
        c = ' ';
    if (m_IncludedFiles)
      m_IncludedFiles->push_back(path);
    if (m_Records)
      m_Records->push_back(ShaderCache::IncludedFile{path, raw.size(), ShaderCache::Hash(raw)});
    if (text.empty())
      return true;
    m_Buffers.push_back(std::move(text));
    *data = m_Buffers.back().data();
    *size = m_Buffers.back().size();
    return true;
  }
  catch (const std::exception& error)
  {
    // The read itself reports no failure by throwing: what comes here is
    // memory exhausted.
    EH_FATAL("Reading the shader include file \"" + path + "\" failed: " + error.what());
    return false;
  }
}

std::string ShaderInclude::OpenFailure(IncludeType type, const std::string& fileName) const
{
  std::string path;
  if (!PathOf(type, fileName, path))
    return std::string();
  const Util::ReadFailure failure = Util::ProbeRead(path);
  return failure.Failed() ? Util::CannotRead("shader include file", path, failure) : std::string();
}

void ShaderInclude::Close(const char* data)
{
  for (auto it = m_Buffers.begin(); it != m_Buffers.end(); ++it)
    if (it->data() == data)
    {
      m_Buffers.erase(it);
      return;
    }
}
}
