#include "reflection/LuaProperty.h"

#include "core/Immortal.h"

#include <unordered_map>

namespace
{
using Registry = std::unordered_map<std::string, std::shared_ptr<LuaProperty>>;

// Made by the first registration during start-up; never released, since
// handlers are looked up until the very end of the process.
Registry& Handlers()
{
  static Meta::Immortal<Registry> registry;
  return registry.Get();
}
}

std::shared_ptr<LuaProperty> LuaProperty::Find(const std::string& word)
{
  const Registry& registry = Handlers();
  const auto found = registry.find(word);
  return found != registry.end() ? found->second : std::shared_ptr<LuaProperty>();
}

void LuaProperty::Enter(const std::string& word, std::shared_ptr<LuaProperty> handler)
{
  Handlers()[word] = std::move(handler);
}
