/*
 * Turns a compiled stage into one flat byte string on disk and back again. Store appends the
 * magic, the key, the include records and the encoded bytecode, then a hash of all that. Find
 * checks the magic and that hash first, then walks the same fields in the same order through
 * EntryReader, rehashing the include files as it goes. The two must change together, since the
 * layout is held only by the order of their calls.
 */
#include "graphics/ShaderCache.h"

#include "core/GameLog.h"
#include "core/TextFile.h"
#include "platform/shader/ShaderBytecode.h"
#include "platform/shader/ShaderBytecodeCoding.h"

#include <cstdio>
#include <filesystem>

namespace Graphics
{
namespace
{
// The size leaves out the literal's terminating zero, so 15 bytes open an entry.
const char kMagic[] = "EHSHADERCACHE1\n";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;

// Writes eight bytes, lowest first, whatever the machine's byte order: 0x0102 becomes 02 01 and
// six zeros.
void PutU64(std::string& out, uint64_t value)
{
  for (int shift = 0; shift < 64; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutText(std::string& out, const std::string& text)
{
  PutU64(out, text.size());
  out += text;
}

// Reads the parts of an entry in order; every read fails once one has.
class EntryReader
{
public:
  explicit EntryReader(const std::string& bytes) : m_Bytes(bytes) {}

  bool U64(uint64_t& value)
  {
    // m_At never passes the end, so this subtraction cannot wrap; adding a damaged length to m_At
    // could.
    if (m_Bytes.size() - m_At < 8)
      return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
      value |= static_cast<uint64_t>(static_cast<unsigned char>(m_Bytes[m_At + i])) << (8 * i);
    m_At += 8;
    return true;
  }
  bool Text(std::string& text)
  {
    uint64_t size = 0;
    if (!U64(size) || m_Bytes.size() - m_At < size)
      return false;
    text.assign(m_Bytes, m_At, static_cast<size_t>(size));
    m_At += static_cast<size_t>(size);
    return true;
  }
  bool Skip(size_t count)
  {
    if (m_Bytes.size() - m_At < count)
      return false;
    m_At += count;
    return true;
  }
  size_t Position() const { return m_At; }

private:
  const std::string& m_Bytes;
  size_t m_At = 0;
};

// The size and hash of a file's contents as the entry records them.
bool ContentsOf(const std::string& path, uint64_t& size, uint64_t& hash)
{
  std::string bytes;
  if (!Util::ReadFileBytes(path, bytes))
    return false;
  size = bytes.size();
  hash = ShaderCache::Hash(bytes);
  return true;
}
}

ShaderCache::ShaderCache(std::string folder) : m_Folder(std::move(folder))
{
  if (!m_Folder.empty() && m_Folder.back() != '/')
    m_Folder += '/';
}

uint64_t ShaderCache::Hash(const std::string& bytes)
{
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes)
  {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // flip the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string ShaderCache::EntryPath(const std::string& key) const
{
  char name[32];
  // Sixteen zero-padded hex digits and ".stage" make 22 characters, which fit the buffer with
  // their terminator.
  std::snprintf(name, sizeof name, "%016llx.stage", static_cast<unsigned long long>(Hash(key)));
  return m_Folder + name;
}

std::shared_ptr<const Platform::ShaderBytecode> ShaderCache::Find(
  const std::string& key, std::vector<std::string>& includes) const
{
  if (m_Folder.empty())
    return nullptr;
  std::string bytes;
  if (!Util::ReadFileBytes(EntryPath(key), bytes) || bytes.size() < kMagicSize + 8 ||
      bytes.compare(0, kMagicSize, kMagic) != 0)
    return nullptr;

  // The checksum closes the entry and covers everything before it.
  const size_t body = bytes.size() - 8;
  EntryReader checksum(bytes);
  uint64_t stored = 0;
  if (!checksum.Skip(body) || !checksum.U64(stored) || stored != Hash(bytes.substr(0, body)))
    return nullptr;

  EntryReader in(bytes);
  in.Skip(kMagicSize);
  std::string storedKey;
  uint64_t count = 0;
  // Keys with equal hashes share a file name, so the stored key decides. An include record takes
  // at least 24 bytes (path length, size, hash), so a 240-byte body admits a count of 10 at most,
  // which bounds the loop.
  if (!in.Text(storedKey) || storedKey != key || !in.U64(count) || count > body / 24)
    return nullptr;
  std::vector<std::string> paths;
  for (uint64_t i = 0; i < count; ++i)
  {
    std::string path;
    uint64_t size = 0;
    uint64_t hash = 0;
    uint64_t nowSize = 0;
    uint64_t nowHash = 0;
    if (!in.Text(path) || !in.U64(size) || !in.U64(hash) || !ContentsOf(path, nowSize, nowHash) ||
        nowSize != size || nowHash != hash)
      return nullptr;
    paths.push_back(std::move(path));
  }
  std::string encoded;
  // The code must end exactly where the checksum starts; leftover bytes make the entry a miss.
  if (!in.Text(encoded) || in.Position() != body)
    return nullptr;
  auto code = std::make_shared<Platform::ShaderBytecode>();
  if (!Platform::DecodeBytecode(encoded, *code))
    return nullptr;
  // Assigned only once everything has passed, so a miss leaves the caller's list as it was.
  includes = std::move(paths);
  return code;
}

bool ShaderCache::Store(const std::string& key, const Platform::ShaderBytecode& code,
                        const std::vector<IncludedFile>& includes) const
{
  if (m_Folder.empty())
    return false;
  std::string bytes(kMagic, kMagicSize);
  PutText(bytes, key);
  PutU64(bytes, includes.size());
  for (const IncludedFile& include : includes)
  {
    PutText(bytes, include.Path);
    PutU64(bytes, include.Size);
    PutU64(bytes, include.Hash);
  }
  PutText(bytes, Platform::EncodeBytecode(code));
  // The hash is computed before its own eight bytes are appended, so it covers just what Find
  // hashes again.
  PutU64(bytes, Hash(bytes));
  std::error_code error;
  std::filesystem::create_directories(m_Folder, error);
  const std::string path = EntryPath(key);
  if (Util::WriteFileAtomically(path, bytes, &error))
    return true;
  // exchange returns the previous value, so of several threads failing at once just one logs.
  if (!m_FailureReported.exchange(true))
    EH_WARNING("A compiled shader stage could not be stored in the shader cache as " + path + " (" +
               error.message() +
               "); it is compiled again at the next start, and later failures of the cache are "
               "not reported.");
  return false;
}
}
