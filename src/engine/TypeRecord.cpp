/*
 * Answers questions about type records and uses them to build, edit, compare and read components
 * whose classes it does not name. Classes declare kinds on their records, and the engine later
 * tests those flags or collects the matching records in a fixed order. The component helpers fetch
 * a record through GetType and apply its members and properties to the object's raw address.
 */
#include "engine/TypeRecord.h"

#include "engine/Component.h"
#include "reflection/Any.h"
#include "reflection/Member.h"
#include "reflection/Property.h"

#include <algorithm>

namespace Engine
{
namespace
{
// Entries are handed the object's address: every component class derives
// from Component alone, so the address of the Component part is the address
// of the object.
void* Address(const Component& component)
{
  // The const is dropped because one helper serves both editing and reading; callers holding a
  // const component use the address only with Compare and Get.
  return const_cast<void*>(static_cast<const void*>(&component));
}
}

const std::string& TypeName(const Meta::Data* type)
{
  // Static, so that the reference returned for a null record stays valid after the call.
  static const std::string none;
  return type ? type->GetName() : none;
}

unsigned TypeId(const Meta::Data* type)
{
  return type ? type->GetId() : 0u;
}

const Meta::Data* TypeParent(const Meta::Data* type)
{
  return type ? type->GetParent() : nullptr;
}

const Meta::Data* FindTypeRecord(const std::string& name)
{
  return Meta::Data::Find(name);
}

void DeclareKind(Meta::Data& record, TypeKind kinds, std::uint32_t order)
{
  record.AddKindFlags(static_cast<std::uint32_t>(kinds));
  // An order of 0 leaves an order set earlier in place, so a later call can add kinds without
  // moving the type.
  if (order != 0)
    record.SetKindOrder(order);
}

bool HasKind(const Meta::Data* type, TypeKind kind)
{
  // One shared bit is enough. A record with flags 5 (1 and 4) has kind 4 but not kind 2; asked
  // about a combined kind, it matches on either.
  return type && (type->GetKindFlags() & static_cast<std::uint32_t>(kind)) != 0;
}

std::vector<const Meta::Data*> TypesOfKind(TypeKind kind)
{
  std::vector<const Meta::Data*> found;
  for (const auto& entry : Meta::Data::GetRegistry())
    if (HasKind(entry.second, kind))
      found.push_back(entry.second);
  std::sort(found.begin(), found.end(), [](const Meta::Data* a, const Meta::Data* b) {
    // Orders 3, 1, 3 with ids 7, 9, 4 come out as ids 9, 4, 7. The id tie-break also brings
    // repeats of one record together, which std::unique needs, as long as no two records share an
    // id.
    if (a->GetKindOrder() != b->GetKindOrder())
      return a->GetKindOrder() < b->GetKindOrder();
    return a->GetId() < b->GetId();
  });
  // A record entered under more than one name is listed once.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::unique_ptr<Component> NewComponent(const Meta::Data* type)
{
  if (!type || !type->GetClassInfo())
    return nullptr;
  // New returns an untyped pointer, so the record must be that of a component class for the cast
  // to hold. The caller owns the result.
  void* instance = type->GetClassInfo()->New();
  return std::unique_ptr<Component>(static_cast<Component*>(instance));
}

bool EditMembers(Component& component)
{
  const Meta::Data* componentType = &Meta::TypeOf<Component>();
  bool changed = false;
  // Walks from the most derived class upwards and stops before Component itself, whose own entries
  // are not shown.
  for (const Meta::Data* type = component.GetType(); type && type != componentType;
       type = type->GetParent())
  {
    // The |= runs Edit even after an earlier change; a short-circuiting || would drop the
    // remaining widgets from the panel for that frame.
    for (const auto& member : type->GetMembers())
      if (member.second->IsSerialized())
        changed |= member.second->Edit(Address(component));
    for (const auto& property : type->GetProperties())
      if (property.second->IsSerialized())
        changed |= property.second->Edit(Address(component));
  }
  return changed;
}

bool CompareMembers(const Component& component, const Component& other)
{
  // This record's entries are applied to both addresses, so the two components must be of the same
  // type. Without a record there is nothing to compare, and the result is true.
  const Meta::Data* type = component.GetType();
  if (!type)
    return true;
  for (const auto& member : type->GetMembers())
    if (member.second->IsSerialized() &&
        !member.second->Compare(Address(component), Address(other)))
      return false;
  for (const auto& property : type->GetProperties())
    if (property.second->IsSerialized() &&
        !property.second->Compare(Address(component), Address(other)))
      return false;
  return true;
}

bool ReadTransformPosition(const Component& transform, float position[3])
{
  // The position field of a transform is three floats "Position"; it is read
  // through the member's typed value once the transform registers it.
  const Meta::Data* type = transform.GetType();
  const Meta::Member* member = type ? type->GetMember("Position") : nullptr;
  if (!member)
    return false;
  // Held in a local so that the value outlives the float reads below.
  const Any value = member->Get(Address(transform));
  const Meta::Data* valueType = value.GetType();
  // A value shorter than three floats would put the start of the read before its first byte.
  if (!valueType || !value.GetAddress() || valueType->GetSize() < 3 * sizeof(float))
    return false;
  // Math value types keep their floats at the end of the value.
  const auto* bytes = static_cast<const unsigned char*>(value.GetAddress());
  // With 4-byte floats, a 12-byte value is read from byte 0 and a 16-byte value from byte 4.
  const auto* floats =
    reinterpret_cast<const float*>(bytes + valueType->GetSize() - 3 * sizeof(float));
  position[0] = floats[0];
  position[1] = floats[1];
  position[2] = floats[2];
  return true;
}
}
