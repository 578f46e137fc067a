#pragma once
#include <lua.hpp>

// The metamethods shared by every namespace, static table and property
// reference of the binding library, and the finaliser of bound objects.
namespace luabridge
{
namespace CFunc
{
// "__index" of namespace tables, static metatables and property references.
// With a third argument true it extends a property reference by the key.
int indexMetaMethod(lua_State* L);
// "__newindex" of namespace tables, static metatables and property
// references: the setter of the key along "__parent", else an error.
int newindexMetaMethod(lua_State* L);
// Setter of a read-only static property; upvalue 1 is the property's name.
int readOnlyError(lua_State* L);
// "__gc" of class and const tables: destroys the payload in place, once.
int gcMetaMethod(lua_State* L);
// "__copy" and "assign" of a property reference: read or write the member
// path that the reference stands for.
int copyPropertyRef(lua_State* L);
int assignPropertyRef(lua_State* L);

// The string form of the value at the index for error messages (the text of
// strings and numbers, else the type name).
const char* keyText(lua_State* L, int index);
}
}
