#pragma once
#include "reflection/TypeOf.h"

#include <memory>
#include <string>

class Component;

// Small helpers over type records for the engine's frame, objects and
// components; each accepts a null record.
namespace Engine
{
// The record's registered name; empty for null.
const std::string& TypeName(const Meta::Data* type);
// The record's type id; 0 for null.
unsigned TypeId(const Meta::Data* type);
const Meta::Data* TypeParent(const Meta::Data* type);
// The record registered under the name, or null.
const Meta::Data* FindTypeRecord(const std::string& name);
// A new component of the record's class through its class information, or
// null when the class cannot be built.
std::unique_ptr<Component> NewComponent(const Meta::Data* type);
// The generic editor panel of a component: the editor widget of every
// serialized member and property along its type chain.
bool EditMembers(Component& component);
// True when every serialized member and property of the component's own type
// record compares equal with the other component's.
bool CompareMembers(const Component& component, const Component& other);
// The position of a "Transform" component, when it has one.
bool ReadTransformPosition(const Component& transform, float position[3]);
}
