#pragma once
#include <cstdint>
#include <string>

namespace Meta
{
class Data;

// The kind of a reflected entry.
enum class EntryKind : std::uint32_t
{
  Member = 0,
  Property = 1,
  Method = 2,
};

// The common part of every member, property and method record: the two flags
// the registration sets, the value's type record, the documentation comment,
// the name under which files, scripts and the editor know the entry, the kind
// and the static flag.
class DataInfo
{
public:
  // Clears both flags, takes over the pending comment (leaving it empty) and
  // stores the name after the name cut (see CutName).
  DataInfo(Data* type, const std::string& name, EntryKind kind, bool isStatic = false);

  // The name under which an entry registered as `name` is known: everything up
  // to and including the first "m_" that begins a word of it (at the start or
  // after a character other than a letter or digit) is removed
  // ("m_Position" -> "Position", "Sum_m_total" -> "total", "a_m_b_m_c" -> "b_m_c").
  static std::string CutName(const std::string& name);

  // Flags, set by the registration through the handle that Data::Add... returns.
  DataInfo& SetExpose(bool expose = true)
  {
    m_Expose = expose ? 1 : 0;
    return *this;
  }
  DataInfo& SetSerialize(bool serialize = true)
  {
    m_Serialize = serialize ? 1 : 0;
    return *this;
  }
  bool IsExposed() const { return m_Expose != 0; }
  bool IsSerialized() const { return m_Serialize != 0; }

  // The value's type record; null for methods (they keep their own types).
  Data* GetType() const { return m_Type; }
  const std::string& GetComment() const { return m_Comment; }
  const std::string& GetName() const { return m_Name; }
  EntryKind GetKind() const { return m_Kind; }
  bool IsStatic() const { return m_Static != 0; }

private:
  std::uint8_t m_Expose = 0;
  std::uint8_t m_Serialize = 0;
  Data* m_Type = nullptr;
  std::string m_Comment;
  std::string m_Name;
  EntryKind m_Kind = EntryKind::Member;
  std::uint8_t m_Static = 0;
};

// The pending comment: documentation lines that the next constructed entry
// takes over, whichever record it is added to.
namespace Comment
{
// Appends a line, with a line feed before it when the pending comment is not empty.
void Add(const std::string& line);
// The pending comment as it stands.
const std::string& Pending();
// Moves the pending comment out, leaving it empty.
std::string Take();
}
}
