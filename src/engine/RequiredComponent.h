#pragma once
#include "core/GameLog.h"
#include "reflection/TypeOf.h"

#include <string>

class Component;

namespace Engine
{
// What a component type needs on its object, declared once where the type
// registers: a component of the required type (a dependency, see
// Component::AddDependency: the editor adds that one first), and what a
// component does without it, which FindRequired reports.
void DeclareRequired(const std::string& type, const std::string& required,
                     const std::string& without);

// The first component of the required type on the component's object, or
// null when the component has no object or its object has none.
Component* RequiredOnOwner(const Component& component, const Meta::Data& required);
// The report of a component whose object lacks the required type:
// "<type> does not have a <required>; <what it does without it>." and the
// component's place (DataPlace).
std::string MissingRequiredText(const Component& component, const Meta::Data& required);

// The component's required component of type T, for a component of type
// Self to keep: null when its object has none, which is an ERROR
// (MissingRequiredText).  Each pair of types is a report site of its own, so
// that ignoring one component type's report leaves the others asked.
template <class T, class Self>
T* FindRequired(const Self& component)
{
  const Meta::Data& required = Meta::TypeOf<T>();
  Component* found = RequiredOnOwner(component, required);
  if (!found)
    EH_ERROR(MissingRequiredText(component, required));
  return static_cast<T*>(found);
}
}
