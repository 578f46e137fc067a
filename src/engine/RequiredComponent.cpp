/*
 * Keeps, for each pair of type names, the words on what a component does without the one it
 * requires, and builds the report of a missing one from them.
 */
#include "engine/RequiredComponent.h"

#include "engine/Component.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "reflection/Data.h"

#include <map>
#include <utility>

namespace Engine
{
namespace
{
// What each declared type does without each type it requires.
std::map<std::pair<std::string, std::string>, std::string>& WithoutTexts()
{
  static std::map<std::pair<std::string, std::string>, std::string> texts;
  return texts;
}
}

void DeclareRequired(const std::string& type, const std::string& required,
                     const std::string& without)
{
  Component::AddDependency(type, required);
  // Declaring the same pair again replaces its text.
  WithoutTexts()[{type, required}] = without;
}

Component* RequiredOnOwner(const Component& component, const Meta::Data& required)
{
  const GameObject* owner = component.GetOwner();
  return owner ? owner->GetComponent(required.GetId()) : nullptr;
}

std::string MissingRequiredText(const Component& component, const Meta::Data& required)
{
  const std::string type = component.GetTypeName();
  std::string text = type + " does not have a " + required.GetName();
  const auto without = WithoutTexts().find({type, required.GetName()});
  // With the text "it stays still" the report reads "A does not have a B; it stays still."; with
  // no text it ends after B, and the place follows either way.
  if (without != WithoutTexts().end() && !without->second.empty())
    text += "; " + without->second;
  return text + "." + DataPlace(component);
}
}
