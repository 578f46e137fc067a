#include "reflection/DataInfo.h"

#include "reflection/Immortal.h"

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
  const std::size_t cut = name.find("m_");
  if (cut == std::string::npos)
    return name;
  return name.substr(cut + 2);
}

DataInfo::DataInfo(Data* type, const std::string& name, EntryKind kind, bool isStatic)
  : m_Type(type), m_Comment(Comment::Take()), m_Name(CutName(name)), m_Kind(kind),
    m_Static(isStatic ? 1 : 0)
{
}
}
