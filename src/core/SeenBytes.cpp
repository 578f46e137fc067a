/*
 * Compares a file's present bytes with a remembered copy, so that a save can tell whether the file
 * was changed in between. Took, KeepOver and Forget replace the remembered state, while the const
 * methods only read the disk against it.
 */
#include "core/SeenBytes.h"

#include "core/FileChange.h"
#include "core/FileSteps.h"
#include "core/Files.h"

#include <filesystem>

#include <utility>

namespace Util
{
void SeenBytes::Took(std::optional<std::string> bytes)
{
  m_Known = true;
  m_Bytes = std::move(bytes);
  m_OverNewer = false;
}

void SeenBytes::Forget()
{
  m_Known = false;
  m_Bytes.reset();
  m_OverNewer = false;
}

void SeenBytes::KeepOver(std::optional<std::string> newer)
{
  // A file gone holds no text to write over.
  m_OverNewer = newer.has_value();
  m_Known = true;
  m_Bytes = std::move(newer);
}

void SeenBytes::KeepOverFile(const std::string& path)
{
  std::optional<std::string> bytes;
  if (BytesOfFile(path, bytes))
    KeepOver(std::move(bytes));
  else
    Forget();
}

bool SeenBytes::ChangedSince(const std::string& path) const
{
  if (!m_Known || path.empty())
    return false;
  std::optional<std::string> bytes;
  // An unreadable file gives false here and in StillHeld alike, so false from one does not mean
  // true from the other.
  return BytesOfFile(path, bytes) && bytes != m_Bytes;
}

bool SeenBytes::StillHeld(const std::string& path) const
{
  if (!m_Known)
    return false;
  std::optional<std::string> bytes;
  return BytesOfFile(path, bytes) && bytes == m_Bytes;
}

void SeenBytes::ExpectIn(FileChange& change, const std::string& path) const
{
  if (!m_Known)
    return;
  std::error_code error;
  // An error other than a missing file gives another type than not_found, so the seen bytes stay
  // expected.
  const bool gone = std::filesystem::status(NormalizePath(path), error).type() ==
                    std::filesystem::file_type::not_found;
  change.Expect(gone ? std::nullopt : m_Bytes);
}
}
