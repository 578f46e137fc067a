// The program's documentation run: the generator over the process-wide type
// registry, with the engine's own classes as the roots of the groups.
#include "engine/GenerateDocumentation.h"

#include "core/Files.h"
#include "engine/Component.h"
#include "reflection/DocumentationGenerator.h"
#include "reflection/TypeRegistry.h"

namespace
{
// The records are looked up by their registered names, which are fixed,
// rather than by the classes (some live in other subsystems).
const Meta::Data* Registered(const char* name)
{
  return Meta::Data::Find(name);
}
}

void GenerateDocumentation()
{
  Meta::FillVoidRecord();
  if (!DocumentationRequested())
    return;

  Meta::DocumentationGenerator::Roots roots;
  roots.component = Registered("Component");
  roots.event = Registered("Event");
  roots.system = Registered("System");
  roots.luaComponent = Registered("LuaComponent");
  roots.gameObject = Registered("GameObject");
  Meta::DocumentationGenerator generator(
    Meta::Data::GetRegistry(), roots,
    [](const std::string& typeName) { return Component::GetDependencies(typeName); });
  generator.Write(Util::File::GetDataDirectory(), DocumentationFolder());
}
