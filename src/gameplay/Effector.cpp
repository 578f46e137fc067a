/*
 * Connects each effector to its space's logic update and gives the derived classes null-tolerant
 * access to the emitter beside them. Every query starts from the owner and looks the component up
 * afresh, so no pointer is cached between calls. A missing owner, space, emitter or object comes
 * back as null or 0, which callers treat as nothing to do.
 */
#include "gameplay/Effector.h"

#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/ObjectEmitter.h"
#include "physics/PhysicsBody.h"
#include "reflection/Registrar.h"

void Effector::Initialize()
{
  // Update is virtual, so connecting the base member pointer still reaches the derived class's
  // override. A derived Initialize must call this one, or its Update is not connected here.
  if (Engine::Space* space = OwnerSpace())
    space->GetEventManager().Connect(static_cast<Effector*>(this), &Effector::Update,
                                     "LogicUpdate");
}

Engine::Space* Effector::OwnerSpace() const
{
  return GetOwner() ? GetOwner()->GetSpace() : nullptr;
}

Effector::Components Effector::GetComponents() const
{
  Components found;
  if (GameObject* owner = GetOwner())
  {
    found.emitter = owner->GetComponent<ObjectEmitter>();
    found.transform = owner->GetComponent<Transform>();
    found.body = owner->GetComponent<PhysicsBody>();
  }
  return found;
}

ObjectEmitter* Effector::GetEmitter() const
{
  return GetOwner() ? GetOwner()->GetComponent<ObjectEmitter>() : nullptr;
}

std::vector<EmitterDependent>* Effector::GetDependents() const
{
  ObjectEmitter* emitter = GetEmitter();
  return emitter ? &emitter->GetDependents() : nullptr;
}

unsigned Effector::GetDependentCount() const
{
  const ObjectEmitter* emitter = GetEmitter();
  return emitter ? emitter->GetDependentCount() : 0;
}

unsigned Effector::GetDependentMax() const
{
  const ObjectEmitter* emitter = GetEmitter();
  return emitter ? emitter->GetDependentMax() : 0;
}

void Effector::RemoveDependent(unsigned index) const
{
  if (ObjectEmitter* emitter = GetEmitter())
    emitter->RemoveDependent(index);
}

Transform* Effector::DependentTransform(unsigned id) const
{
  Engine::Space* space = OwnerSpace();
  // Records hold ids rather than pointers, so an object that is gone shows up as a failed lookup.
  GameObject* object = space ? space->GetGameObject(id) : nullptr;
  return object ? object->GetComponent<Transform>() : nullptr;
}

template <>
void Meta::Register<Effector>(Meta::Data& record)
{
  // Only a base: no component type of its own and not handed to scripts.
  Meta::Registrar<Effector> r(record, "Effector", NoConstructors<Effector>());
  r.Description("Base of the components that steer an Emitter's objects.");
  r.Parent<Component>();
}
