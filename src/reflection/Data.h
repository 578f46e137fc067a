#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Util
{
class Serializer;
}

namespace Meta
{
class ClassInfo;
class Member;
class Method;
class Property;
class DataInfo;

// The type record of one type: every reflected class, every built-in scalar
// type and the string type, every enumeration and every container type that a
// reflected class uses.  One process-wide record per type (see TypeOf), empty
// until a registration fills it; entries and other records keep its address,
// so it is never copied or moved.
class Data
{
public:
  using MemberMap = std::unordered_map<std::string, std::shared_ptr<Member>>;
  using MethodMap = std::unordered_map<std::string, std::shared_ptr<Method>>;
  using OverloadList = std::vector<std::shared_ptr<Method>>;
  using OverloadMap = std::unordered_map<std::string, OverloadList>;
  using PropertyMap = std::unordered_map<std::string, std::shared_ptr<Property>>;
  // One script constructor: the records of its argument types in order.
  using Signature = std::vector<Data*>;
  using Registry = std::unordered_map<std::string, Data*>;

  Data();
  ~Data();
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  // Fills the record: name, size, class information, the two flags and the next
  // type id; then enters it in the type registry under the name.  A record may
  // be filled again (a record used before its own registration); the later
  // fill wins and the registry keeps the first record of each name.
  void Init(const std::string& name, std::uint32_t size, ClassInfo* info, bool builtin,
            bool isEnum);
  // The fill on first use of a type that a member refers to before its own
  // registration ran: empty name, T's size, a DerivedClassInfo of T, built-in
  // flag set.  Defined in TypeOf.h.
  template <class T>
  void Init();

  // The type registry: name to record; the first record entered under a name stays.
  static void RegisterName(const std::string& name, Data* record);
  // The record registered under `typeName` after one leading "const " is
  // removed; null when there is none.
  static Data* Find(const std::string& typeName);
  static const Registry& GetRegistry();

  // The type-id counter: every fill of a record (and every script component
  // type) takes the current value and increments it.
  static std::uint32_t TakeTypeId();
  static std::uint32_t PeekTypeId();

  // Sets the single parent record.  A record never becomes its own parent nor
  // its own ancestor: such a call is reported and changes nothing.
  void AddParent(Data* parent);
  // True when `other` is the parent, the parent's parent and so on; false for
  // the record itself.
  bool IsDerivedFrom(const Data* other) const;

  // Take shared ownership of a new entry and store it under its (cut) name.
  // The returned handle sets the entry's flags.  A name already in the map
  // keeps the entry that is there; the new one is dropped (reported as a
  // warning) and the handle refers to the dropped entry, which stays alive
  // but takes no part in the record.
  Member& AddMember(std::shared_ptr<Member> entry);
  // A static and a member method may share a name (scripts reach the one on
  // the class, the other on its objects): the member method keeps the name
  // as its key, the static one's key is the name followed by
  // kStaticMethodKey.
  Method& AddMethod(std::shared_ptr<Method> entry);
  static constexpr const char* kStaticMethodKey = " (static)";
  Property& AddProperty(std::shared_ptr<Property> entry);
  // Removes the record's own property of the name (not one of a base); the
  // property must not be bound to a script state.  False when there is none.
  bool RemoveProperty(const std::string& name);
  // Appends a method to the overload list of its name (created on first use).
  Method& AddOverload(std::shared_ptr<Method> entry);

  // Lookups by exact name in this record, then up the parent chain; null when
  // none.  Overload lists are not searched.
  Member* GetMember(const std::string& name) const;
  Method* GetMethod(const std::string& name) const;
  Property* GetProperty(const std::string& name) const;

  const std::string& GetName() const { return m_Name; }
  std::uint32_t GetSize() const { return m_Size; }
  ClassInfo* GetClassInfo() const { return m_ClassInfo; }
  bool IsBuiltin() const { return m_Builtin != 0; }
  bool IsEnum() const { return m_Enum != 0; }
  Data* GetParent() const { return m_Parent; }
  std::uint32_t GetId() const { return m_Id; }
  const std::string& GetCategory() const { return m_Category; }
  void SetCategory(const std::string& category) { m_Category = category; }
  const std::string& GetDescription() const { return m_Description; }
  void SetDescription(const std::string& description) { m_Description = description; }

  const std::vector<Signature>& GetConstructorSignatures() const { return m_Constructors; }
  void AddConstructorSignature(Signature signature);

  // Flags that a library above this one gives the type where the type
  // registers (which kind of component or system it is, for example), so that
  // lower code can ask the record instead of naming the class, and the type's
  // place among the types of its kinds where those are visited in a fixed
  // order.  The record only keeps them; their meaning belongs to the library
  // that defines them.
  std::uint32_t GetKindFlags() const { return m_KindFlags; }
  void AddKindFlags(std::uint32_t flags) { m_KindFlags |= flags; }
  std::uint32_t GetKindOrder() const { return m_KindOrder; }
  void SetKindOrder(std::uint32_t order) { m_KindOrder = order; }

  // Writes the entries of `object` through the serializer as a component's
  // are written: the members of this record's member table and then of its
  // base records' (own record first), then the properties in the same
  // order, each table in table order; each writes itself when its serialize
  // flag is set.  The reader finds base entries by name, so what is written
  // reads back whole.
  static void SerializeMembers(const Data& record, Util::Serializer& serializer, void* object);

  const MemberMap& GetMembers() const { return m_Members; }
  const MethodMap& GetMethods() const { return m_Methods; }
  const OverloadMap& GetOverloads() const { return m_Overloads; }
  const PropertyMap& GetProperties() const { return m_Properties; }

private:
  template <class Map, class Entry>
  Entry& Insert(Map& map, std::shared_ptr<Entry> entry, const char* what);

  MemberMap m_Members;
  MethodMap m_Methods;
  OverloadMap m_Overloads;
  PropertyMap m_Properties;
  std::string m_Name;
  std::uint32_t m_Size = 0;
  ClassInfo* m_ClassInfo = nullptr;
  std::uint8_t m_Builtin = 0;
  std::uint8_t m_Enum = 0;
  Data* m_Parent = nullptr;
  std::uint32_t m_Id = 0;
  std::uint32_t m_KindFlags = 0;
  std::uint32_t m_KindOrder = 0;
  std::string m_Category;
  std::string m_Description;
  std::vector<Signature> m_Constructors;
  // Entries dropped because their name was taken; kept so handles stay valid.
  std::vector<std::shared_ptr<DataInfo>> m_Dropped;
};
}
