/*
 * Keeps the records that describe reflected types and finds them by name. Init fills a record,
 * gives it an id and enters it in one shared registry, which Find searches. Members, methods and
 * properties are added to a record's own tables, and lookups walk from that record through its
 * parents, so the nearest entry wins. Entries refused as duplicates stay alive in m_Dropped, which
 * keeps the references returned by the Add functions usable.
 */
#include "reflection/Data.h"

#include "core/GameLog.h"
#include "core/Immortal.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"

namespace Meta
{
namespace
{
// The registry is built on the first call, so records filled during static initialization can
// already use it, whatever the order of the source files.
Data::Registry& NameRegistry()
{
  static Immortal<Data::Registry> registry;
  return registry.Get();
}

std::uint32_t& TypeIdCounter()
{
  static std::uint32_t counter = 0;
  return counter;
}

// The getter passed in `maps` selects the table, so one walk serves members, methods and
// properties. The result is a plain pointer; the table's shared_ptr keeps ownership.
template <class Map>
typename Map::mapped_type::element_type* FindUpChain(const Data* record,
                                                     const Map& (Data::*maps)() const,
                                                     const std::string& name)
{
  for (const Data* current = record; current; current = current->GetParent())
  {
    const Map& map = (current->*maps)();
    const auto found = map.find(name);
    if (found != map.end())
      return found->second.get();
  }
  return nullptr;
}
}

Data::Data() = default;
Data::~Data() = default;

void Data::Init(const std::string& name, std::uint32_t size, ClassInfo* info, bool builtin,
                bool isEnum)
{
  if (&name != &m_Name)
    m_Name = name;
  m_Size = size;
  m_ClassInfo = info;
  m_Builtin = builtin ? 1 : 0;
  m_Enum = isEnum ? 1 : 0;
  // Every call takes a fresh id, so filling a record again changes its id.
  m_Id = TakeTypeId();
  RegisterName(m_Name, this);
}

void Data::RegisterName(const std::string& name, Data* record)
{
  // emplace does not replace: a name already taken keeps its first record. The name need not be
  // the record's own, so one record can be found under several.
  NameRegistry().emplace(name, record);
}

Data* Data::Find(const std::string& typeName)
{
  static const std::string prefix = "const ";
  std::string name = typeName;
  // Only one leading "const " is dropped: "const Guard" is looked up as "Guard", while "Guard
  // const" is searched as it stands.
  if (name.compare(0, prefix.size(), prefix) == 0)
    name.erase(0, prefix.size());
  const Registry& registry = NameRegistry();
  const auto found = registry.find(name);
  return found != registry.end() ? found->second : nullptr;
}

const Data::Registry& Data::GetRegistry()
{
  return NameRegistry();
}

std::uint32_t Data::TakeTypeId()
{
  return TypeIdCounter()++;
}

std::uint32_t Data::PeekTypeId()
{
  // The id the next Init will take, without taking it: after ids 0, 1 and 2 this returns 3.
  return TypeIdCounter();
}

void Data::AddParent(Data* parent)
{
  // If B already has A as parent, giving A the parent B is refused, because B derives from A. A
  // null parent passes and makes the record a root.
  if (parent == this || (parent && parent->IsDerivedFrom(this)))
  {
    // Every walk along the chain runs until a record without parent, so a
    // record must never end up on its own chain.
    EH_FATAL("Why are you parenting yourself?");
    return;
  }
  m_Parent = parent;
}

// The walk starts at the parent, so a record does not count as derived from itself, and a null
// argument gives false.
bool Data::IsDerivedFrom(const Data* other) const
{
  for (const Data* current = m_Parent; current; current = current->m_Parent)
  {
    if (current == other)
      return true;
  }
  return false;
}

template <class Map, class Entry>
Entry& Data::Insert(Map& map, std::shared_ptr<Entry> entry, const char* what)
{
  Entry& handle = *entry;
  // The table gets a copy of the shared pointer, so `entry` is still usable for the warning and
  // for m_Dropped. The caller always gets its own new entry back, even when the table kept the
  // first one.
  const auto inserted = map.emplace(entry->GetName(), entry);
  if (!inserted.second)
  {
    EH_WARNING(std::string(what) + " \"" + entry->GetName() + "\" is registered twice on \"" +
               m_Name + "\"; the first one stays");
    m_Dropped.push_back(std::move(entry));
  }
  return handle;
}

Member& Data::AddMember(std::shared_ptr<Member> entry)
{
  return Insert(m_Members, std::move(entry), "Member");
}

Method& Data::AddMethod(std::shared_ptr<Method> entry)
{
  // A static function and a member function may share a name: scripts call
  // the one on the class and the other on its objects.  The member function
  // keeps the name as its key (GetMethod finds it), the static one is kept
  // under the name and StaticMethodKey.
  const auto found = m_Methods.find(entry->GetName());
  // A free name takes either kind, so a lone static function sits under its plain name. A second
  // entry of the same kind is an ordinary duplicate.
  if (found == m_Methods.end() || found->second->IsStatic() == entry->IsStatic())
    return Insert(m_Methods, std::move(entry), "Method");
  Method& handle = *entry;
  std::shared_ptr<Method> staticMethod = std::move(entry);
  // With a static "Get" stored first, adding a member "Get" swaps them: the member takes the plain
  // key and the static one moves on to the longer key. A new static function skips the swap.
  if (!staticMethod->IsStatic())
    staticMethod.swap(found->second);
  const std::string key = staticMethod->GetName() + kStaticMethodKey;
  if (!m_Methods.emplace(key, staticMethod).second)
  {
    EH_WARNING("Method \"" + staticMethod->GetName() + "\" is registered twice on \"" + m_Name +
               "\"; the first one stays");
    m_Dropped.push_back(std::move(staticMethod));
  }
  return handle;
}

Property& Data::AddProperty(std::shared_ptr<Property> entry)
{
  return Insert(m_Properties, std::move(entry), "Property");
}

bool Data::RemoveProperty(const std::string& name)
{
  // Touches this record only; a parent's property of the same name can then be found by
  // GetProperty.
  return m_Properties.erase(name) != 0;
}

Method& Data::AddOverload(std::shared_ptr<Method> entry)
{
  Method& handle = *entry;
  // Overloads share a name, so they are listed in order of registration with no duplicate check,
  // apart from m_Methods.
  m_Overloads[entry->GetName()].push_back(std::move(entry));
  return handle;
}

Member* Data::GetMember(const std::string& name) const
{
  return FindUpChain(this, &Data::GetMembers, name);
}

Method* Data::GetMethod(const std::string& name) const
{
  return FindUpChain(this, &Data::GetMethods, name);
}

Property* Data::GetProperty(const std::string& name) const
{
  return FindUpChain(this, &Data::GetProperties, name);
}

// For a child with one base the order is child members, base members, child properties, base
// properties. Unlike the lookups, nothing is hidden: a name present on both levels is serialized
// twice.
void Data::SerializeMembers(const Data& record, Util::Serializer& serializer, void* object)
{
  for (const Data* type = &record; type; type = type->GetParent())
    for (const auto& entry : type->m_Members)
    {
      // Held for the call, so the entry outlives anything the call does to the table.
      const std::shared_ptr<Member> member = entry.second;
      member->Serialize(object, serializer);
    }
  for (const Data* type = &record; type; type = type->GetParent())
    for (const auto& entry : type->m_Properties)
    {
      const std::shared_ptr<Property> property = entry.second;
      property->Serialize(object, serializer);
    }
}

void Data::AddConstructorSignature(Signature signature)
{
  m_Constructors.push_back(std::move(signature));
}
}
