#include "engine/DataPlace.h"

#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "reflection/Serializer.h"

namespace Engine
{
namespace
{
bool IsComment(const std::string& word)
{
  return word.compare(0, 2, "//") == 0;
}
}

std::size_t FindEntryLine(const std::string& path, const std::string& component,
                          const std::string& entry)
{
  // The words as the archetype reader takes them: a component name, then its
  // block; every block of another name (a removal block too) is passed over.
  Util::Serializer reader;
  if (!reader.OpenRead(path))
    return 0;
  std::string word;
  while (reader.ReadWord(word))
  {
    if (IsComment(word))
    {
      reader.SkipLine();
      continue;
    }
    if (word != component)
    {
      reader.SkipValue();
      continue;
    }
    const std::size_t blockLine = reader.ReadLineNumber();
    if (entry.empty() || !reader.ReadUntil('{'))
      return blockLine;
    while (reader.ReadWord(word) && word.find('}') == std::string::npos)
    {
      if (IsComment(word))
        reader.SkipLine();
      else if (word == entry)
        return reader.ReadLineNumber();
      else
        reader.SkipValue();
    }
    // The entry is not written: the component's block is the place.
    return blockLine;
  }
  return 0;
}

std::string DataPlace(const GameObject& object, const std::string& component,
                      const std::string& entry)
{
  std::string place = "\nObject: " + object.GetName();
  if (object.GetArchetype() == 0)
    return place;
  const ArchetypeManager& archetypes = ArchetypeManager::Get();
  const std::string path =
    archetypes.GetArchetypePath(archetypes.GetNameById(object.GetArchetype()));
  if (path.empty())
    return place;
  place += "\nFile: " + path;
  if (const std::size_t line = FindEntryLine(path, component, entry))
    place += "\nLine: " + std::to_string(line);
  return place;
}

std::string DataPlace(const Component& component, const std::string& entry)
{
  const GameObject* owner = component.GetOwner();
  return owner ? DataPlace(*owner, component.GetTypeName(), entry) : std::string();
}
}
