#include "rooms/RoomData.h"

#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NameRule.h"
#include "core/Utf8.h"
#include "core/Wording.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "reflection/Registrar.h"
#include "rooms/RoomObjectNames.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

const Meta::Data* RoomData::GetType() const
{
  return &Meta::TypeOf<RoomData>();
}

bool RoomData::operator==(const RoomData& other) const
{
  return m_RoomVec == other.m_RoomVec && m_Left == other.m_Left && m_Right == other.m_Right &&
         m_Top == other.m_Top && m_Bottom == other.m_Bottom;
}

const Meta::Data* ObjectData::GetType() const
{
  return &Meta::TypeOf<ObjectData>();
}

const Meta::Data* RoomRay::GetType() const
{
  return &Meta::TypeOf<RoomRay>();
}

namespace Util
{
namespace
{
void DropCarriageReturn(std::string& line)
{
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
}

void SkipLine(std::istream& stream)
{
  std::string rest;
  std::getline(stream, rest);
}

// The checks of one tile block as its rows are read: the grid's limit, rows
// of another length than the first and values that are no known tile.  The
// line is counted along with the rows (asking the serializer for each row
// would count the text from its start every time).  Each kind of fault is
// reported once per block, at the first row that shows it.
class TileBlockCheck
{
public:
  TileBlockCheck(const std::string& file, std::size_t firstLine)
    : m_File(file), m_Line(firstLine), m_FirstLine(firstLine)
  {
  }

  std::size_t Line() const { return m_Line; }
  void NextLine() { ++m_Line; }

  // Checks the row about to be appended to the rows; false (reported) when
  // it takes the grid beyond the limit.
  bool Row(const std::vector<std::vector<int>>& rows, const std::vector<int>& row)
  {
    const std::size_t limit = RoomData::kMaxSide;
    if (rows.size() >= limit || row.size() > limit)
    {
      const std::string what = row.size() > limit
                                 ? "a row of more than " + std::to_string(limit) + " tiles"
                                 : "more than " + std::to_string(limit) + " rows";
      Report("The room's tile grid is larger than the limit of " + std::to_string(limit) + " x " +
             std::to_string(limit) + " cells (" + what + "); the room is not loaded.");
      return false;
    }
    // (A first row without tiles is reported when the block ends.)
    if (!m_RaggedReported && !rows.empty() && !rows.front().empty() &&
        row.size() != rows.front().size())
    {
      m_RaggedReported = true;
      Report("Row " + std::to_string(rows.size() + 1) + " of the tile grid has " +
             std::to_string(row.size()) + " tiles, the first row " +
             std::to_string(rows.front().size()) +
             ": every row should be as long as the first (missing cells are walls in play, "
             "cells beyond the first row's length are not used).");
    }
    if (!m_UnknownReported)
    {
      const auto unknown =
        std::find_if(row.begin(), row.end(), [](int tile) { return !Tile::IsKnown(tile); });
      if (unknown != row.end())
      {
        m_UnknownReported = true;
        Report("The tile grid holds the value " + std::to_string(*unknown) + " (row " +
               std::to_string(rows.size() + 1) + ", column " +
               std::to_string(unknown - row.begin() + 1) +
               "), which is no tile: 0 wall, 1 floor, 2 pit, 3 invisible floor.");
      }
    }
    return true;
  }

  // The block has ended with these rows.  A first row without tiles makes
  // the grid one of no columns, which the room replaces by walls: reported
  // when rows with tiles follow, as those are not used.  (An empty block is
  // what a new room's file holds.)
  void End(const std::vector<std::vector<int>>& rows) const
  {
    if (rows.empty() || !rows.front().empty())
      return;
    if (std::any_of(rows.begin(), rows.end(), [](const auto& row) { return !row.empty(); }))
      Report("The first row of the tile grid has no tiles, so the grid has no columns: the room "
             "gets 10 rows of 10 walls and the rows below are not used.",
             m_FirstLine);
  }

private:
  void Report(const std::string& message) const { Report(message, m_Line); }
  void Report(const std::string& message, std::size_t line) const
  {
    EH_ERROR(message + PlaceText(m_File, line));
  }

  const std::string& m_File;
  std::size_t m_Line;
  std::size_t m_FirstLine;
  bool m_RaggedReported = false;
  bool m_UnknownReported = false;
};
}

void ValueText<RoomData, ValueKind::Object>::Write(Serializer& serializer, const RoomData& value)
{
  std::ostream& out = serializer.stream;
  out << '\n';
  serializer.Indent();
  out << "{\n";
  ++serializer.depth;
  for (const std::vector<int>& row : value.m_RoomVec)
  {
    serializer.Indent();
    for (std::size_t x = 0; x < row.size(); ++x)
    {
      if (x != 0)
        out << ' ';
      out << row[x];
    }
    out << '\n';
  }
  --serializer.depth;
  serializer.Indent();
  out << '}';
}

void ValueText<RoomData, ValueKind::Object>::Read(Serializer& serializer, RoomData& value)
{
  std::istream& in = serializer.stream;
  if (!serializer.ReadUntil('{'))
    return;
  SkipLine(in);
  value.m_RoomVec.clear();
  TileBlockCheck check(serializer.fileName, serializer.ReadLineNumber());
  std::string line;
  for (; std::getline(in, line); check.NextLine())
  {
    DropCarriageReturn(line);
    if (line.find('}') != std::string::npos)
    {
      check.End(value.m_RoomVec);
      return;
    }
    std::istringstream numbers(line);
    std::vector<int> row;
    int tile = 0;
    while (numbers >> tile && row.size() <= RoomData::kMaxSide)
      row.push_back(tile);
    if (!numbers.eof() && row.size() <= RoomData::kMaxSide)
    {
      EH_ERROR("A row of the tile block holds something that is not a whole number: \"" + line +
               "\"" + PlaceText(serializer.fileName, check.Line()));
      in.setstate(std::ios::failbit);
      return;
    }
    // A grid above the limit is not read on: what it would cost in play
    // (and here) grows with its cells.
    if (!check.Row(value.m_RoomVec, row))
    {
      in.setstate(std::ios::failbit);
      return;
    }
    value.m_RoomVec.push_back(std::move(row));
  }
  // The text ended inside the block: the stream has failed, which the object
  // reader reports.
}

void ValueText<ObjectData, ValueKind::Object>::Write(Serializer& serializer,
                                                     const ObjectData& value)
{
  std::ostream& out = serializer.stream;
  const Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  // The last line of defence for a name the list's reader would take apart
  // (a blank at its end, a line break): the file is not written.
  const auto writeName = [&](const std::string& name) {
    if (!RoomObjectNames::ReadsBack(name))
      serializer.RefuseText("an object of the room's list is named \"" + name +
                            "\", which would not read back as that name.");
    out << name << '\n';
  };
  const auto writeKept = [&](const UnknownArchetypeObject& kept) {
    out << '\n';
    ++serializer.depth;
    serializer.Indent();
    writeName(kept.archetype);
    serializer.Indent();
    out << kept.block;
    --serializer.depth;
  };
  const auto writeKeptAt = [&](std::size_t position, bool andAfter) {
    for (const UnknownArchetypeObject& kept : value.m_Unknown)
      if (kept.position == position || (andAfter && kept.position > position))
        writeKept(kept);
  };
  out << '\n';
  serializer.Indent();
  out << '{';
  for (std::size_t i = 0; i < value.m_Objects.size(); ++i)
  {
    writeKeptAt(i, false);
    const GameObject* object = value.m_Objects[i];
    if (!object)
      continue;
    const GameObject* archetype = archetypes.GetFileArchetype(object->GetArchetype());
    std::string name = archetypes.GetNameById(object->GetArchetype());
    if (name.empty())
      name = object->GetName();
    out << '\n';
    ++serializer.depth;
    serializer.Indent();
    writeName(name);
    serializer.Indent();
    out << "{\n";
    ++serializer.depth;
    object->WriteStream(serializer, archetype);
    --serializer.depth;
    serializer.Indent();
    out << '}';
    --serializer.depth;
  }
  writeKeptAt(value.m_Objects.size(), true);
  out << '\n';
  serializer.Indent();
  out << '}';
}

namespace
{
// Names of a room file's objects that the reader gives no archetype, with
// how many of its objects have each and the line of the first, in the order
// first met.
class NamesMet
{
public:
  struct Name
  {
    std::string name;
    std::size_t objects = 0;
    std::size_t line = 0;
  };

  void Add(const std::string& name, std::size_t line)
  {
    const auto known = std::find_if(m_Names.begin(), m_Names.end(),
                                    [&name](const Name& entry) { return entry.name == name; });
    if (known == m_Names.end())
      m_Names.push_back({name, 1, line});
    else
      ++known->objects;
  }

  const std::vector<Name>& Names() const { return m_Names; }
  std::size_t Objects() const
  {
    std::size_t objects = 0;
    for (const Name& entry : m_Names)
      objects += entry.objects;
    return objects;
  }

private:
  std::vector<Name> m_Names;
};

// What becomes of objects kept as the file gives them, said of one object
// or of several.
std::string KeptAsGiven(std::size_t objects)
{
  return objects == 1 ? "stays in the room as the file gives it, takes no part in play or in the "
                        "editor, and is written back unchanged"
                      : "stay in the room as the file gives them, take no part in play or in "
                        "the editor, and are written back unchanged";
}

// One WARNING names the archetypes that do not exist, and the room file in
// its first line, which tells the WARNINGs of several rooms apart.
void ReportMissing(const NamesMet& missing, const std::string& file)
{
  if (missing.Names().empty())
    return;
  std::string names;
  for (const NamesMet::Name& entry : missing.Names())
  {
    if (!names.empty())
      names += ", ";
    names += ShownText(entry.name) + " (" + Util::Counted(entry.objects, "object") + ")";
  }
  const bool oneName = missing.Names().size() == 1;
  const bool oneObject = missing.Objects() == 1;
  EH_WARNING(std::string(oneName ? "Archetype with the name " : "Archetypes with the names ") +
             names + (oneName ? " does not exist! " : " do not exist! ") +
             (file.empty() ? "" : "(in the room file " + file + ") ") +
             (oneObject ? "Its object "
              : oneName ? "Its objects "
                        : "Their objects ") +
             KeptAsGiven(missing.Objects()) + (oneObject ? "; it returns" : "; they return") +
             (oneName ? " with the archetype." : " with their archetypes.") +
             PlaceText(file, missing.Names().front().line));
}

// One ERROR names the objects whose names no archetype can have (written
// by an older program), each name with why and the line of its first.
void ReportRefused(const NamesMet& refused, const std::string& file)
{
  if (refused.Names().empty())
    return;
  const bool oneObject = refused.Objects() == 1;
  std::string message = oneObject
                          ? "An object of the room has a name that no archetype can have; it "
                        : refused.Names().size() == 1
                          ? "Objects of the room have a name that no archetype can have; they "
                          : "Objects of the room have names that no archetype can have; they ";
  message += KeptAsGiven(refused.Objects()) + ".";
  for (const NamesMet::Name& entry : refused.Names())
    message += "\n" + ShownText(entry.name) + " (" + Util::Counted(entry.objects, "object") +
               ", the first at line " + std::to_string(entry.line) +
               "): " + Util::NameRefusal(entry.name);
  EH_ERROR(message + PlaceText(file, refused.Names().front().line));
}

// The block of an object whose archetype does not exist, as its file holds
// it: from its "{" to its "}", passed as the reader passes a value
// (SkipValue: strings and comments whole), after the blanks and comments
// before it.  False when no "{" follows; false, with the block passed over,
// for a block that does not close.
bool KeepBlock(Serializer& serializer, std::string& block)
{
  const std::string_view rest = serializer.UnreadPastBlanks();
  if (rest.empty() || rest.front() != '{')
    return false;
  const std::size_t start = serializer.ReadOffset();
  serializer.SkipValue();
  if (serializer.stream.fail())
    return false;
  block = serializer.TextBetween(start, serializer.ReadOffset());
  return !block.empty() && block.back() == '}';
}
}

void ValueText<ObjectData, ValueKind::Object>::Read(Serializer& serializer, ObjectData& value)
{
  std::istream& in = serializer.stream;
  if (!serializer.ReadUntil('{'))
    return;
  const Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  NamesMet missing;
  NamesMet refused;
  // Until the list's "}", or a value that failed (which the object reader
  // reports).
  while (!in.fail())
  {
    const std::string_view rest = serializer.UnreadPastBlanks();
    if (rest.empty())
    {
      // The text ended inside the list: the stream fails, which the object
      // reader reports.
      in.setstate(std::ios::eofbit | std::ios::failbit);
      return;
    }
    if (rest.front() == '}')
    {
      serializer.Pass(1);
      ReportRefused(refused, serializer.fileName);
      ReportMissing(missing, serializer.fileName);
      return;
    }
    // The name is taken whole, whatever it holds (RoomObjectNames).
    const std::size_t line = serializer.ReadLineNumber();
    const std::string name(rest.substr(0, RoomObjectNames::NameSize(rest)));
    serializer.Pass(name.size());
    const bool allowed = Util::NameRefusal(name).empty();
    const GameObject* archetype =
      allowed ? archetypes.GetFileArchetype(archetypes.GetIdByName(name)) : nullptr;
    if (!archetype)
    {
      UnknownArchetypeObject kept{name, std::string(), value.m_Objects.size()};
      if (KeepBlock(serializer, kept.block))
      {
        (allowed ? missing : refused).Add(name, line);
        value.m_Unknown.push_back(std::move(kept));
      }
      else
        EH_ERROR("Archetype with the name " + ShownText(name) +
                 " does not exist, and no block follows its name: the entry is passed over." +
                 PlaceText(serializer.fileName, line));
      continue;
    }
    std::unique_ptr<GameObject> object = archetype->Clone();
    object->SetPlace(serializer.NotePlace());
    if (!serializer.ReadUntil('{'))
      return;
    Engine::ArchetypeManager::AddComponentsFromStream(*object, serializer);
    value.m_Objects.push_back(object.release());
  }
}
}

template <>
void Meta::Register<RoomData>(Meta::Data& record)
{
  Meta::Registrar<RoomData> r(record, "RoomData");
  r.ValueHandler();
  r.Category("Rooms");
  r.Constructor<>();
  r.AddProperty(Meta::Property_get_class<RoomData, std::vector<std::vector<int>>>::Create(
                  "RoomVec", &RoomData::GetRoomVec))
    .SetExpose();
  r.AddMember("m_Left", &RoomData::m_Left).SetExpose();
  r.AddMember("m_Right", &RoomData::m_Right).SetExpose();
  r.AddMember("m_Top", &RoomData::m_Top).SetExpose();
  r.AddMember("m_Bottom", &RoomData::m_Bottom).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ObjectData>(Meta::Data& record)
{
  Meta::Registrar<ObjectData> r(record, "ObjectData");
  r.ValueHandler();
  r.Category("Rooms");
  r.Constructor<>();
  r.AddMethod("GetObjectList", &ObjectData::GetObjectList).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<RoomRay>(Meta::Data& record)
{
  Meta::Registrar<RoomRay> r(record, "RoomRay");
  r.ValueHandler();
  r.Category("Rooms");
  r.Constructor<>();
  r.AddMember("m_Start", &RoomRay::m_Start).SetExpose();
  r.AddMember("m_End", &RoomRay::m_End).SetExpose();
  r.AddMember("m_FoundWall", &RoomRay::m_FoundWall).SetExpose();
  r.AddMember("m_FirstWallPosition", &RoomRay::m_FirstWallPosition).SetExpose();
  r.AddMember("m_FoundPitFirst", &RoomRay::m_FoundPitFirst).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
