// The Lua component types: one per script file below "LuaScripts/Components/",
// with the variables and dependencies its header declares.
#include "script/LuaComponent.h"
#include "script/LuaSystem.h"

#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/Component.h"
#include "reflection/Any.h"
#include "reflection/Data.h"
#include "reflection/LuaProperty.h"
#include "reflection/Method.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"

#include <string>
#include <unordered_map>
#include <vector>

std::shared_ptr<LuaProperty> LuaSystem::FindLuaProperty(const std::string& dataType)
{
  return LuaProperty::Find(dataType);
}

void LuaSystem::RegisterLuaComponents()
{
  const std::string folder = Util::File::GetDataDirectory() + "LuaScripts/Components/";
  // A named pipe, a device or a folder under a script's name is named with
  // its kind and left out.
  std::vector<std::string> files;
  Util::GetDataFilesRecursive(folder, files, "Lua component script", ".lua");

  Meta::Data& record = Meta::TypeOf<LuaComponent>();
  const Meta::Data* gameObject = FindType("GameObject");
  Meta::Method* registerName =
    gameObject ? gameObject->GetMethod("RegisterLuaComponentName") : nullptr;

  // The first file of each type name, for the report of a second one.
  std::unordered_map<std::string, std::string> firstFile;
  for (const std::string& path : files)
  {
    const std::string typeName = Util::GetFileName(path);
    const auto known = firstFile.find(typeName);
    if (known != firstFile.end())
    {
      // The later file replaces the type; the earlier file's variables
      // would point into values the new prototype does not have.
      EH_ERROR("Two Lua component scripts have the type name " + typeName + ":\n" + known->second +
               "\n" + path + "\nThe second one replaces the first.");
      LuaComponent::ResetVariables(typeName);
      Component::RemoveDependencies(typeName);
    }
    else
      firstFile.emplace(typeName, path);

    Util::Serializer reader;
    reader.OpenRead(path);

    Component::RegisterComponentType(typeName, &record);
    auto prototype = std::make_shared<LuaComponent>();
    AddLuaComponentPrototype(typeName, prototype);
    prototype->SetTypeId(Meta::Data::TakeTypeId());
    prototype->SetTypeName(typeName);
    if (registerName)
    {
      Any name(typeName);
      Any id(prototype->GetLuaTypeId());
      std::vector<Any*> arguments{&name, &id};
      registerName->Invoke(arguments);
    }
    prototype->SetScriptName(path);

    if (reader.SeekText("--[[!"))
      RegisterScriptVariables(*prototype, typeName, reader);
    prototype->SetVariableTable(&LuaComponent::GetVariableTable(typeName));

    ForEachScriptFunction(path, &record, [](const Meta::Data*, const std::string& name) {
      LuaComponent::AddScriptFunction(name);
    });
    reader.Close();
  }
}

void LuaSystem::RegisterScriptVariables(LuaComponent& prototype, const std::string& typeName,
                                        Util::Serializer& reader)
{
  std::istream& in = reader.stream;
  int index = 0;
  std::string word;
  in >> word;
  // A block that ends the file with its end word is complete: the word
  // counts whenever it was read, also when the end of the file came with it.
  while (!in.fail())
  {
    if (word == "]]")
      return;
    if (!in.good())
      break;

    if (word == "Dependency")
    {
      const std::size_t line = reader.ReadLineNumber();
      std::string dependency;
      in >> dependency;
      if (dependency.empty())
        EH_ERROR("No name given for the dependency!" + Util::PlaceText(reader.fileName, line));
      else
        Component::AddDependency(typeName, dependency);
    }
    else
    {
      Any& value = prototype.AppendValue();
      std::string name;
      in >> name;
      std::shared_ptr<LuaProperty> handler;
      if (LuaComponent::AddScriptVariable(typeName, word, name, index))
        handler = FindLuaProperty(word);
      if (!handler)
      {
        EH_ERROR(word + " is not a data type or is not registered!" +
                 Util::PlaceText(reader.Place()));
        // Without a handler the default cannot be read: it is passed over and
        // the next declaration is read.
        reader.SkipValue();
      }
      else
      {
        handler->SetDefault(value);
        handler->Read(reader, value);
        if (in.fail() || in.bad())
        {
          EH_ERROR("Failed to deserialize from file.  Wrong default value given." +
                   Util::PlaceText(reader.Place()) + "\nVariable: " + word + " " + name);
          // The variable keeps the type's default; the declarations after it
          // are read on the next line.
          if (in.bad() || in.eof())
            break;
          in.clear();
          reader.SkipLine();
        }
      }
      ++index;
    }
    in >> word;
  }
  EH_ERROR(reader.fileName + " did not contain the end to the variable block.");
}
