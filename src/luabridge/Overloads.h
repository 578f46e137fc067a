#pragma once
#include "luabridge/FunctionThunks.h"
#include "luabridge/Stack.h"

#include <lua.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Overload groups: several member functions of one class under one script
// name.  The class table holds one dispatcher under the name; a call offers
// itself to the candidates in the order they were bound, and the first whose
// parameters fit the arguments in number and kind runs (the others are not
// tried).  A call that no candidate takes raises an error naming the method.
//
// Groups are kept per class and script name for the whole run, so two
// classes may use the same group number without sharing candidates.
namespace luabridge
{
class OverloadCandidate
{
public:
  virtual ~OverloadCandidate() = default;
  // Runs the call and returns its result count when the arguments fit;
  // -1 (with the stack untouched) when they do not.
  virtual int TryCall(lua_State* L) const = 0;
};

class OverloadGroup
{
public:
  explicit OverloadGroup(std::string name) : m_Name(std::move(name)) {}

  void add(std::unique_ptr<OverloadCandidate> candidate);
  // Offers the call to the candidates in order.
  int Dispatch(lua_State* L) const;
  const std::string& name() const { return m_Name; }
  std::size_t size() const { return m_Candidates.size(); }

  // The group of the class (by class key) and script name, made empty on
  // first use and kept until the process ends.  `displayName` names the
  // method in errors ("Point2D.__sub").
  static OverloadGroup& get(const void* classKey, const std::string& name,
                            const std::string& displayName);
  // The group of the name for the class whose class table is at the index
  // (a class builder's open class).
  static OverloadGroup& forOpenClass(lua_State* L, int classTable, const char* name);
  // The Lua function of every group's closure; upvalue 1 is the group.
  static int dispatcher(lua_State* L);

private:
  std::string m_Name;
  std::vector<std::unique_ptr<OverloadCandidate>> m_Candidates;
};

namespace OverloadDetail
{
// Whether the argument at the index fits a parameter of type P: numbers need
// a number or a numeric string, strings a string or a number, booleans a
// boolean, objects exactly that class (not a derived one; a read-only view
// of it fits), containers exactly that container type.
template <class P>
bool fits(lua_State* L, int index)
{
  using Bare = std::remove_cv_t<std::remove_reference_t<P>>;
  if constexpr (std::is_same_v<Bare, lua_State*>)
    return true;
  else if constexpr (std::is_same_v<Bare, bool>)
    return lua_isboolean(L, index);
  else if constexpr (std::is_same_v<Bare, std::string> || std::is_same_v<Bare, char> ||
                     std::is_same_v<Bare, const char*>)
    return lua_isstring(L, index) != 0;
  else if constexpr (std::is_arithmetic_v<Bare>)
    return lua_isnumber(L, index) != 0;
  else if constexpr (std::is_pointer_v<Bare>)
    return Stack<Bare>::is(L, index);
  else
    return Stack<Bare>::is(L, index);
}

template <class... Args, std::size_t... I>
bool allFit(lua_State* L, std::index_sequence<I...>)
{
  const auto positions = Thunk::Positions<Args...>(2);
  (void)positions;
  return (fits<Args>(L, positions[I]) && ...);
}
}

// One candidate: a member function of C, constant or not.
template <bool IsConst, class R, class C, class... Args>
class MemberOverload : public OverloadCandidate
{
public:
  using Function = std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)>;

  explicit MemberOverload(Function function) : m_Function(function) {}

  int TryCall(lua_State* L) const override
  {
    if (lua_gettop(L) - 1 != Thunk::StackCount<Args...>())
      return -1;
    if (!OverloadDetail::allFit<Args...>(L, std::index_sequence_for<Args...>()))
      return -1;
    return Thunk::InvokeMember<R, C, IsConst, Args...>(L, m_Function);
  }

private:
  Function m_Function;
};
}
