#pragma once
#include "reflection/TypeOf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// What the engine must know of classes of the libraries above it.  Each such
// class declares its kinds where it registers (DeclareKind), and the engine
// asks the type record (HasKind, TypesOfKind) instead of naming the class.
// Kinds are not inherited: a derived class declares its own.
enum class TypeKind : std::uint32_t
{
  // Started in an editor's graphics-only preview and copied into it
  // (GameObject::InitializeGraphics, GameObject::CopyGraphicsComponents, in
  // the declared order).
  GraphicsComponent = 1u << 0,
  // Started and stopped with the particle editor's preview
  // (GameObject::IsParticleComponentType).
  ParticleComponent = 1u << 1,
  // A space system that keeps updating while its space's logic is paused,
  // in the declared order (Space::Update).
  RunsWhileLogicPaused = 1u << 2,
};

constexpr TypeKind operator|(TypeKind a, TypeKind b)
{
  return static_cast<TypeKind>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// Adds the kinds to the record's kinds.  `order` places the type among the
// types of its kinds where the engine visits them in a fixed order (lower
// first); the kinds that are only asked about leave it 0.
void DeclareKind(Meta::Data& record, TypeKind kinds, std::uint32_t order = 0);
// True when the record was declared of the kind; false for null.
bool HasKind(const Meta::Data* type, TypeKind kind);
// Every registered record declared of the kind, by declared order, then by
// type id (the order of the ordered type list).
std::vector<const Meta::Data*> TypesOfKind(TypeKind kind);
}
