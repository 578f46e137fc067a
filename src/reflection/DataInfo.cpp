#include "reflection/DataInfo.h"

#include "core/Immortal.h"

#include <cctype>

namespace Meta
{
namespace
{
std::string& PendingComment()
{
  static Immortal<std::string> comment;
  return comment.Get();
}
}

void Comment::Add(const std::string& line)
{
  std::string& pending = PendingComment();
  if (!pending.empty())
    pending += '\n';
  pending += line;
}

const std::string& Comment::Pending()
{
  return PendingComment();
}

std::string Comment::Take()
{
  std::string taken;
  taken.swap(PendingComment());
  return taken;
}

std::string DataInfo::CutName(const std::string& name)
{
  // The first "m_" that begins a word of the name: at its start or after a
  // character that is neither a letter nor a digit ("m_Position",
  // "Sum_m_total", "Pivot::m_Top"), so that an "m_" ending a word
  // ("Item_Count") is left alone.
  for (std::size_t cut = name.find("m_"); cut != std::string::npos; cut = name.find("m_", cut + 1))
  {
    if (cut == 0 || !std::isalnum(static_cast<unsigned char>(name[cut - 1])))
      return name.substr(cut + 2);
  }
  return name;
}

DataInfo::DataInfo(Data* type, const std::string& name, EntryKind kind, bool isStatic)
  : m_Type(type), m_Comment(Comment::Take()), m_Name(CutName(name)), m_Kind(kind),
    m_Static(isStatic ? 1 : 0)
{
}
}
