#include "rooms/RoomData.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "reflection/Registrar.h"

#include <sstream>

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
  std::string line;
  while (std::getline(in, line))
  {
    DropCarriageReturn(line);
    if (line.find('}') != std::string::npos)
      return;
    std::istringstream numbers(line);
    std::vector<int> row;
    int tile = 0;
    while (numbers >> tile)
      row.push_back(tile);
    if (!numbers.eof())
    {
      EH_ERROR("A row of the tile block holds something that is not a whole number: \"" + line +
               "\"\nFile: " + serializer.fileName);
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
  out << '\n';
  serializer.Indent();
  out << '{';
  for (const GameObject* object : value.m_Objects)
  {
    if (!object)
      continue;
    const GameObject* archetype = archetypes.GetArchetype(object->GetArchetype());
    std::string name = archetype ? archetypes.GetNameById(object->GetArchetype()) : std::string();
    if (name.empty())
      name = object->GetName();
    out << '\n';
    ++serializer.depth;
    serializer.Indent();
    out << name << '\n';
    serializer.Indent();
    out << "{\n";
    ++serializer.depth;
    object->WriteStream(serializer, archetype);
    --serializer.depth;
    serializer.Indent();
    out << '}';
    --serializer.depth;
  }
  out << '\n';
  serializer.Indent();
  out << '}';
}

void ValueText<ObjectData, ValueKind::Object>::Read(Serializer& serializer, ObjectData& value)
{
  std::istream& in = serializer.stream;
  if (!serializer.ReadUntil('{'))
    return;
  const Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  std::string word;
  while (in >> word)
  {
    if (word.compare(0, 2, "//") == 0)
    {
      SkipLine(in);
      continue;
    }
    if (word.find('}') != std::string::npos)
      return;
    const GameObject* archetype = archetypes.GetArchetype(archetypes.GetIdByName(word));
    if (!archetype)
    {
      if (!RemoveFileErrors())
        EH_ERROR("Archetype with the name " + word +
                 " does not exist! \nFile: " + serializer.fileName);
      serializer.SkipValue();
      continue;
    }
    std::unique_ptr<GameObject> object = archetype->Clone();
    if (!serializer.ReadUntil('{'))
      return;
    Engine::ArchetypeManager::AddComponentsFromStream(*object, serializer);
    value.m_Objects.push_back(object.release());
  }
  // The text ended inside the list: the stream has failed, which the object
  // reader reports.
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
