/*
 * Makes components by name and keeps the tables this needs, along with the entries a component
 * states. Registration fills a table from name to type record and factory, which Create and the
 * lookups read; required types sit in a second table. The stated entries stay sorted and without
 * duplicates, because the functions that search them use binary search.
 */
#include "engine/Component.h"

#include "engine/TypeRecord.h"

#include <algorithm>
#include <unordered_map>

namespace
{
struct ComponentType
{
  const Meta::Data* type;
  Component::Factory factory;
};

// A function-local static is built on the first call, so types can register during static
// initialisation without depending on the order of the source files.
std::unordered_map<std::string, ComponentType>& Registry()
{
  static std::unordered_map<std::string, ComponentType> registry;
  return registry;
}

std::unordered_map<std::string, std::vector<std::string>>& Dependencies()
{
  static std::unordered_map<std::string, std::vector<std::string>> dependencies;
  return dependencies;
}

struct ScriptComponents
{
  const Meta::Data* type = nullptr;
  Component::ScriptComponentMaker maker;
};

ScriptComponents& Scripts()
{
  static ScriptComponents scripts;
  return scripts;
}
}

std::unique_ptr<Component> Component::CloneWithPlace() const
{
  std::unique_ptr<Component> clone = Clone();
  if (clone)
  {
    clone->m_Place = m_Place;
    clone->m_StatedEntries = m_StatedEntries;
  }
  return clone;
}

bool Component::States(const std::string& entry) const
{
  return std::binary_search(m_StatedEntries.begin(), m_StatedEntries.end(), entry);
}

void Component::NoteStated(const std::string& entry)
{
  // The first entry not less than the new one serves as both duplicate check and insertion point:
  // "B" goes between "A" and "C".
  const auto at = std::lower_bound(m_StatedEntries.begin(), m_StatedEntries.end(), entry);
  if (at == m_StatedEntries.end() || *at != entry)
    m_StatedEntries.insert(at, entry);
}

void Component::ForgetStated(const std::string& entry)
{
  const auto at = std::lower_bound(m_StatedEntries.begin(), m_StatedEntries.end(), entry);
  if (at != m_StatedEntries.end() && *at == entry)
    m_StatedEntries.erase(at);
}

void Component::SetStatedEntries(std::vector<std::string> entries)
{
  // std::unique drops only neighbouring equals, so the sort comes first: B, A, B becomes A, B, B
  // and then A, B.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  m_StatedEntries = std::move(entries);
}

bool Component::DisplayToEditor()
{
  return Engine::EditMembers(*this);
}

std::string Component::GetTypeName() const
{
  return Engine::TypeName(GetType());
}

unsigned Component::GetId() const
{
  return Engine::TypeId(GetType());
}

bool Component::Compare(const Component& other) const
{
  return Engine::CompareMembers(*this, other);
}

void Component::RegisterComponentType(const std::string& name, const Meta::Data* type,
                                      Factory factory)
{
  Registry().emplace(name, ComponentType{type, std::move(factory)});
}

const Meta::Data* Component::FindComponentType(const std::string& name)
{
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second.type;
}

std::unique_ptr<Component> Component::Create(const std::string& name)
{
  auto it = Registry().find(name);
  if (it == Registry().end())
    return nullptr;
  const ComponentType& entry = it->second;
  const ScriptComponents& scripts = Scripts();
  // The null test keeps a type registered without a record from counting as a script type while no
  // script record is set. A script type without a maker gives null and does not fall through to
  // the factory.
  if (scripts.type && entry.type == scripts.type)
    return scripts.maker ? scripts.maker(name) : nullptr;
  if (entry.factory)
    return entry.factory();
  return Engine::NewComponent(entry.type);
}

void Component::SetScriptComponentMaker(const Meta::Data* scriptComponentType,
                                        ScriptComponentMaker maker)
{
  Scripts().type = scriptComponentType;
  Scripts().maker = std::move(maker);
}

void Component::AddDependency(const std::string& name, const std::string& required)
{
  std::vector<std::string>& list = Dependencies()[name];
  if (std::find(list.begin(), list.end(), required) == list.end())
    list.push_back(required);
}

void Component::RemoveDependencies(const std::string& name)
{
  Dependencies().erase(name);
}

const std::vector<std::string>& Component::GetDependencies(const std::string& name)
{
  // Indexing adds an empty list for an unknown name, so there is an element to refer to. The
  // reference survives later insertions but ends when RemoveDependencies erases the name.
  return Dependencies()[name];
}

const std::vector<std::string>& Component::GetComponentNames()
{
  static std::vector<std::string> names;
  // Filled by the first call that finds a registered type and then kept, so names registered later
  // do not appear.
  if (names.empty())
  {
    for (const auto& entry : Registry())
      names.push_back(entry.first);
    std::sort(names.begin(), names.end());
  }
  return names;
}
