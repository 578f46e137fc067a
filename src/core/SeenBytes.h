#pragma once
#include <optional>
#include <string>

namespace Util
{
class FileChange;

// What a data file held, byte for byte, when the program last read or
// wrote it, so that a save writes only over a file that still holds it: a
// file that another program or game saved since is never written over,
// unless the person chose to keep their changes over its newer text
// (KeepOver), which the save then says (SayWrittenOverNewer).
class SeenBytes
{
public:
  // The file held these bytes (none: no file stood there) when it was read
  // or written.
  void Took(std::optional<std::string> bytes);
  // Nothing is known of what the file holds (it could not be read): a save
  // writes over whatever it holds.
  void Forget();
  // The person chose to keep their changes over the file's newer bytes: the
  // next save writes over them (OverNewer).
  void KeepOver(std::optional<std::string> newer);
  // KeepOver with what the file at the path holds now; Forget when it
  // cannot be read.
  void KeepOverFile(const std::string& path);

  bool Known() const { return m_Known; }
  // The bytes seen; meaningful while Known.
  const std::optional<std::string>& Bytes() const { return m_Bytes; }
  // Whether the bytes seen are newer ones the person chose to write over.
  bool OverNewer() const { return m_OverNewer; }
  // True when the file at the path holds other bytes than those seen
  // (another program or game saved it since); false while none are known,
  // or when it cannot be read.
  bool ChangedSince(const std::string& path) const;
  // True when the file at the path can be read and holds the bytes seen
  // (none: nothing stands there); false while none are known.
  bool StillHeld(const std::string& path) const;
  // The change's last step, of the file at the path, is made only while
  // the file holds the bytes seen (FileChange::Expect), or, when no file
  // stands there now (removed since), while none does: a file made again
  // writes over nothing.  Nothing while no bytes are known.
  void ExpectIn(FileChange& change, const std::string& path) const;

private:
  bool m_Known = false;
  std::optional<std::string> m_Bytes;
  bool m_OverNewer = false;
};
}
