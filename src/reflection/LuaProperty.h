#pragma once
// Script value handlers: for each type that scripts can declare variables of,
// one stateless handler that moves a value held in an Any between the Lua
// state, the text object format and the editor.  The registry maps the type
// word a script names ("int", "Vector3D", "GameObjectId", ...) to its handler;
// class registrations and the built-in fills enter them at start-up.
#include "reflection/Any.h"
#include "reflection/ScriptHooks.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "reflection/ValueEdit.h"
#include "reflection/ValueText.h"
#include "luabridge/LuaRef.h"
#include "luabridge/Stack.h"
#include "luabridge/Userdata.h"

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

class LuaProperty
{
public:
  virtual ~LuaProperty() = default;

  // Pushes the value: a copy of a built-in value, else a reference to the
  // value inside the Any; nil when it holds nothing.
  virtual void PushLua(lua_State* state, const Any& value) const = 0;
  // Pushes the value as PushLua does and returns a registry reference to it.
  luabridge::LuaRef ToLua(lua_State* state, const Any& value) const
  {
    PushLua(state, value);
    return luabridge::LuaRef::adopt(state, luaL_ref(state, LUA_REGISTRYINDEX));
  }
  // Assigns the pointed-to value to the target, in place when the target
  // already holds the type, else replacing what it holds.
  virtual void Set(Any& target, const void* value) const = 0;
  // Converts the referenced script value and assigns it to the target.
  virtual void FromLua(const luabridge::LuaRef& reference, Any& target) const = 0;
  // Reads one value in its text form into the value the target holds; the
  // stream's state tells whether that worked.
  virtual void Read(Util::Serializer& in, Any& target) const = 0;
  // One entry line: indentation, name, one blank, the value, line end.
  virtual void Serialize(Util::Serializer& out, const std::string& name,
                         const Any& value) const = 0;
  // The bare value in its text form.
  virtual void Write(Util::Serializer& out, const Any& value) const = 0;
  // Gives the target the type's default value.
  virtual void SetDefault(Any& target) const = 0;
  // The editor widget of the value; true when the user changed it.
  virtual bool Edit(const std::string& label, Any& value) const = 0;

  // The handler entered under the word, or an empty pointer.
  static std::shared_ptr<LuaProperty> Find(const std::string& word);
  // Enters the handler under the word, replacing the one entered before.
  static void Enter(const std::string& word, std::shared_ptr<LuaProperty> handler);
};

// The handler of values of type T.
template <class T>
class LuaPropertyD : public LuaProperty
{
public:
  // Enters a new handler of T under the word.
  static void Register(const std::string& word)
  {
    LuaProperty::Enter(word, std::make_shared<LuaPropertyD<T>>());
  }

  void PushLua(lua_State* state, const Any& value) const override
  {
    const T* held = value.GetPointer<T>();
    const Meta::Data* type = value.GetType();
    if (!held)
      lua_pushnil(state);
    else if (type && type->IsBuiltin())
      PushCopy(state, *held);
    else
      luabridge::UserdataPtr::push(state, const_cast<void*>(static_cast<const void*>(held)),
                                   luabridge::ClassKey<T>::classKey());
  }

  void Set(Any& target, const void* value) const override
  {
    if constexpr (kCopyable)
    {
      if (value)
        target.Assign(*static_cast<const T*>(value));
    }
  }

  void FromLua(const luabridge::LuaRef& reference, Any& target) const override
  {
    lua_State* state = reference.state();
    if (!state)
      return;
    reference.push(state);
    if constexpr (!kCopyable)
      lua_pop(state, 1);
    else if constexpr (IsScalar())
    {
      const T value = ReadScalar(state);
      lua_pop(state, 1);
      Set(target, &value);
    }
    else
    {
      // An object of T (or of a class derived from it), a container of
      // exactly T, or the bare address a class without script class is
      // handed out as; anything else raises the reader's Lua error.
      const T* object = nullptr;
      if (lua_islightuserdata(state, -1))
        object = static_cast<const T*>(lua_touserdata(state, -1));
      else
        object = &luabridge::Stack<const T&>::get(state, lua_gettop(state));
      lua_pop(state, 1);
      if (object)
        Set(target, object);
    }
  }

  void Read(Util::Serializer& in, Any& target) const override
  {
    if (T* held = target.GetPointer<T>())
      Util::ValueText<T>::Read(in, *held);
  }

  void Serialize(Util::Serializer& out, const std::string& name, const Any& value) const override
  {
    if (const T* held = value.GetPointer<T>())
      out.WriteVariable(name, *held);
  }

  void Write(Util::Serializer& out, const Any& value) const override
  {
    if (const T* held = value.GetPointer<T>())
      Util::ValueText<T>::Write(out, *held);
  }

  void SetDefault(Any& target) const override
  {
    // A value of a type that cannot be copied cannot be held: no object is
    // made for it.  Such types are the engine's systems and managers, whose
    // constructors enter the object into the settings, the command-line
    // options and other tables that would keep it after it is gone.
    if constexpr (!kCopyable)
      return;
    const Meta::ClassInfo* info = Meta::TypeOf<T>().GetClassInfo();
    void* made = info ? info->New() : nullptr;
    if (!made)
      return;
    Set(target, made);
    info->Delete(made);
  }

  bool Edit(const std::string& label, Any& value) const override
  {
    if constexpr (Util::KindOf<T>() == Util::ValueKind::Object)
      return false;
    else
    {
      T* held = value.GetPointer<T>();
      return held && Meta::ValueEdit<T>::Edit(label.c_str(), *held);
    }
  }

private:
  static constexpr bool kCopyable = std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>;

  // Types that travel as plain Lua values (enumeration values are read from
  // their userdata or from a number).
  static constexpr bool IsScalar()
  {
    return std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;
  }

  // The value as scripts see values of T (luabridge/Stack.h): a char as a
  // string of one character (NUL as the empty string), an unsigned int as
  // the signed number with its bits (as scripts have always seen ids),
  // numbers, booleans and strings as themselves, enumeration values and
  // objects as value userdata holding a copy, a vector as a table.
  static void PushCopy(lua_State* state, const T& value)
  {
    if constexpr (std::is_copy_constructible_v<T>)
      luabridge::Stack<T>::push(state, value);
    else
      lua_pushnil(state);
  }

  static T ReadScalar(lua_State* state)
  {
    if constexpr (std::is_same_v<T, bool>)
      return lua_toboolean(state, -1) != 0;
    else if constexpr (std::is_same_v<T, char>)
    {
      std::size_t length = 0;
      const char* text = luaL_checklstring(state, -1, &length);
      return length > 0 ? text[0] : '\0';
    }
    else if constexpr (std::is_floating_point_v<T>)
      return static_cast<T>(luaL_checknumber(state, -1));
    else if constexpr (std::is_enum_v<T>)
      return luabridge::Stack<T>::get(state, lua_gettop(state));
    else if constexpr (std::is_arithmetic_v<T>)
      // Integers keep their low bits (300 into an unsigned char is 44).
      return static_cast<T>(static_cast<std::int64_t>(luaL_checkinteger(state, -1)));
    else
    {
      std::size_t length = 0;
      const char* text = luaL_checklstring(state, -1, &length);
      return std::string(text, length);
    }
  }
};

// Class registrations enter their handler through the registration hook.
namespace Meta
{
namespace ScriptHooks
{
template <class T>
void RegisterValueHandler(const std::string& name)
{
  LuaPropertyD<T>::Register(name);
}
}

// The handler entered under the word, or an empty pointer.
inline std::shared_ptr<LuaProperty> FindLuaProperty(const std::string& word)
{
  return LuaProperty::Find(word);
}
}
