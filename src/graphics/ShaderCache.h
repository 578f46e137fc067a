#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class ShaderBytecode;
}

namespace Graphics
{
// Compiled stages kept between runs, one file per compilation in a folder
// (the application-data folder's "ShaderCache/"), so that a start whose
// shaders did not change skips the HLSL compiler and the translation to GLSL.
//
// A compilation is known by its key: everything it depends on apart from
// the included files (the compiler's identity, profile, entry point, flags,
// include folders, name and source; see ShaderPreprocessor).  The entry's
// file is named after a hash of the key and holds the key itself, the
// include files the compiler opened (in order) with the size and hash of
// their contents, the code, and a checksum of all of it.  So an entry serves
// only the same key whose include files still read the same: the hash of
// the whole source after includes matches.  An entry that cannot be read
// back whole (damaged, cut short, of another format) is ignored, and the
// compilation that follows writes it anew.  Entries are written through a
// temporary file renamed over the entry, so readers (other threads, other
// runs) never see half an entry.
//
// Find and Store may be called from several threads at once.
class ShaderCache
{
public:
  // An include file as the compiler read it: its path and the size and hash
  // of its bytes then.
  struct IncludedFile
  {
    std::string Path;
    uint64_t Size = 0;
    uint64_t Hash = 0;
  };

  // An empty folder: no cache (nothing is found, nothing stored).
  explicit ShaderCache(std::string folder);

  // The stored code of the key, with the paths of the include files the
  // compilation opened, when every one of them still holds what it held.
  std::shared_ptr<const Platform::ShaderBytecode> Find(const std::string& key,
                                                       std::vector<std::string>& includes) const;
  // Stores the code of a successful compilation of the key and the include
  // files it read; false when the entry could not be written (the cache then
  // just misses next time).  The first entry of this cache that cannot be
  // written (a full disk, the file-size limit, the folder not writable) is
  // one WARNING naming it and the reason; later ones say nothing more.
  bool Store(const std::string& key, const Platform::ShaderBytecode& code,
             const std::vector<IncludedFile>& includes) const;

  const std::string& GetFolder() const { return m_Folder; }
  // The entry file of a key.
  std::string EntryPath(const std::string& key) const;

  // 64-bit FNV-1a of the bytes.
  static uint64_t Hash(const std::string& bytes);

private:
  std::string m_Folder;
  // Set once a failed write was reported.
  mutable std::atomic<bool> m_FailureReported{false};
};
}
