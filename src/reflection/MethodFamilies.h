#pragma once
#include "reflection/Method.h"
#include "reflection/TypeOf.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The method-record families, one template instance per signature:
//   MethodD_class<R, C, Args...>        non-constant member function of C
//   MethodD_const_class<R, C, Args...>  constant member function of C
//   MethodD_static_class<R, C, Args...> static function registered on C
//   MethodOverload_class<N, R, C, Args...>, MethodOverload_const_class<...>
//                                       one candidate of overload group N
// The Make... functions below deduce the family from the function.

namespace Meta
{
namespace Detail
{
// The parameter records of one signature, built once per instance.
template <class... Args>
const std::vector<Data*>& ParameterRecords()
{
  static Immortal<std::vector<Data*>> records(std::vector<Data*>{&TypeOf<Args>()...});
  return records.Get();
}

template <class P>
constexpr ParameterKind KindOf()
{
  using U = std::remove_cv_t<std::remove_reference_t<P>>;
  using Pointee = std::remove_cv_t<std::remove_pointer_t<U>>;
  if constexpr (std::is_same_v<U, bool>)
    return ParameterKind::Boolean;
  else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, std::string> ||
                     (std::is_pointer_v<U> && std::is_same_v<Pointee, char>))
    return ParameterKind::String;
  else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U>)
    return ParameterKind::Number;
  else
    return ParameterKind::Object;
}

template <class... Args>
const std::vector<ParameterKind>& ParameterKinds()
{
  static Immortal<std::vector<ParameterKind>> kinds(std::vector<ParameterKind>{KindOf<Args>()...});
  return kinds.Get();
}

// Reads argument i of a reflected call as the declared parameter type P:
// numbers, enumerations, classes and strings by value are copied from the
// value; references bind to the value itself; pointers are the pointer that
// the Any holds (or the address of the value it holds; a string value gives
// its characters to a char pointer).  Nothing compares the Any's type record
// with the parameter's.
template <class P>
struct Argument
{
  using Plain = std::remove_cv_t<std::remove_reference_t<P>>;

  static bool Readable(const Any* argument)
  {
    if (!argument)
      return false;
    if constexpr (std::is_pointer_v<Plain>)
      return true;
    else
      return argument->GetAddress() != nullptr;
  }

  static decltype(auto) Read(const Any& argument)
  {
    if constexpr (std::is_pointer_v<Plain>)
    {
      using Pointee = std::remove_pointer_t<Plain>;
      if constexpr (std::is_same_v<std::remove_cv_t<Pointee>, char>)
      {
        if (!argument.HoldsPointer() && argument.GetType() == &TypeOf<std::string>() &&
            argument.GetAddress())
          return static_cast<Plain>(const_cast<char*>(argument.Get<std::string>().c_str()));
      }
      return static_cast<Plain>(argument.GetAddress());
    }
    else if constexpr (std::is_lvalue_reference_v<P>)
      return static_cast<P>(*static_cast<std::remove_reference_t<P>*>(argument.GetAddress()));
    else
      return static_cast<const Plain&>(*static_cast<const Plain*>(argument.GetAddress()));
  }
};

// The result of a reflected call as an Any: an empty one for void, the
// pointer itself (typed with the class pointed to, never owned) for pointers,
// otherwise a new copy of the value or of the object referred to.
template <class R, class Call>
Any Box(Call&& call)
{
  if constexpr (std::is_void_v<R>)
  {
    call();
    return Any();
  }
  else if constexpr (std::is_pointer_v<std::remove_reference_t<R>>)
    return Any::FromPointer(call());
  else
  {
    decltype(auto) result = call();
    return Any(static_cast<const std::remove_cv_t<std::remove_reference_t<R>>&>(result));
  }
}

template <class... Args, std::size_t... I>
int FirstUnreadable(const std::vector<Any*>& args, std::index_sequence<I...>)
{
  int unreadable = -1;
  ((unreadable < 0 && !Argument<Args>::Readable(args[I]) ? (unreadable = static_cast<int>(I)) : 0),
   ...);
  return unreadable;
}

template <class R, class... Args, class Function, std::size_t... I>
Any Call(Function&& function, const std::vector<Any*>& args, std::index_sequence<I...>)
{
  return Box<R>([&]() -> R { return function(Argument<Args>::Read(*args[I])...); });
}

std::string UnreadableArgument(int index);

// The argument list of the Invoke forms without arguments.
const std::vector<Any*>& NoArguments();

// True for constant member functions.
template <class Function>
constexpr bool IsConstFunction = false;
template <class R, class C, class... Args>
constexpr bool IsConstFunction<R (C::*)(Args...) const> = true;
}

// What every function family keeps: the function, the records of its
// signature, and the call through Any arguments.
template <class R, class Function, class... Args>
class FunctionMethod : public Method
{
public:
  FunctionMethod(const std::string& name, Function function)
    : Method(name, &TypeOf<R>(), Detail::ParameterRecords<Args...>(),
             Detail::ParameterKinds<Args...>(), Detail::IsConstFunction<Function>,
             !std::is_member_function_pointer_v<Function>),
      m_Function(function)
  {
  }

  Function GetFunction() const { return m_Function; }

protected:
  // Reads the arguments as the parameter types and hands them to `call`;
  // refuses the call when one of them has no value.
  template <class Call>
  Any CallWithArguments(const std::vector<Any*>& args, Call&& call) const
  {
    const int unreadable =
      Detail::FirstUnreadable<Args...>(args, std::index_sequence_for<Args...>());
    if (unreadable >= 0)
      return RefuseCall(Detail::UnreadableArgument(unreadable));
    return Detail::Call<R, Args...>(std::forward<Call>(call), args,
                                    std::index_sequence_for<Args...>());
  }

private:
  Function m_Function;
};

// A member function of C, constant or not.
template <class R, class C, class Function, class... Args>
class MemberMethod : public FunctionMethod<R, Function, Args...>
{
public:
  using Method::Invoke;
  using FunctionMethod<R, Function, Args...>::FunctionMethod;

  static std::unique_ptr<MemberMethod> Create(const std::string& name, Function function)
  {
    return std::make_unique<MemberMethod>(name, function);
  }

  Any Invoke(AnyRef object) override { return CallWithObject(object, Detail::NoArguments()); }
  Any Invoke(AnyRef object, std::vector<Any*>& args) override
  {
    return CallWithObject(object, args);
  }
  Any Invoke(AnyRef object, const std::vector<Any*>& args) override
  {
    return CallWithObject(object, args);
  }

  // The call closure under the script name: in the class table, and for a
  // constant function in the const table too.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (this->IsExposed())
      ScriptHooks::BindMethod(scriptClass, this->GetLuaName(), this->GetFunction(),
                              this->IsRawLua());
  }

private:
  Any CallWithObject(const AnyRef& object, const std::vector<Any*>& args) const
  {
    if (args.size() != sizeof...(Args))
      return Any();
    C* target = static_cast<C*>(object.GetAddress());
    if (!target)
      return this->RefuseCall("the object has no value");
    const Function function = this->GetFunction();
    return this->CallWithArguments(args, [target, function](auto&&... values) -> R {
      return (target->*function)(std::forward<decltype(values)>(values)...);
    });
  }
};

template <class R, class C, class... Args>
using MethodD_class = MemberMethod<R, C, R (C::*)(Args...), Args...>;

template <class R, class C, class... Args>
using MethodD_const_class = MemberMethod<R, C, R (C::*)(Args...) const, Args...>;

template <class R, class C, class... Args>
class MethodD_static_class : public FunctionMethod<R, R (*)(Args...), Args...>
{
public:
  using Method::Invoke;
  using Function = R (*)(Args...);
  using FunctionMethod<R, Function, Args...>::FunctionMethod;

  static std::unique_ptr<MethodD_static_class> Create(const std::string& name, Function function)
  {
    return std::make_unique<MethodD_static_class>(name, function);
  }

  Any Invoke() override { return CallStatic(Detail::NoArguments()); }
  Any Invoke(std::vector<Any*>& args) override { return CallStatic(args); }
  Any Invoke(const std::vector<Any*>& args) override { return CallStatic(args); }
  // The object is ignored: the function is called exactly as without one.
  Any Invoke(AnyRef) override { return CallStatic(Detail::NoArguments()); }
  Any Invoke(AnyRef, std::vector<Any*>& args) override { return CallStatic(args); }
  Any Invoke(AnyRef, const std::vector<Any*>& args) override { return CallStatic(args); }

  // The call closure under the script name in the static metatable.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (this->IsExposed())
      ScriptHooks::BindMethod(scriptClass, this->GetLuaName(), this->GetFunction(),
                              this->IsRawLua());
  }

private:
  Any CallStatic(const std::vector<Any*>& args) const
  {
    if (args.size() != sizeof...(Args))
      return Any();
    const Function function = this->GetFunction();
    return this->CallWithArguments(args, [function](auto&&... values) -> R {
      return function(std::forward<decltype(values)>(values)...);
    });
  }
};

// One candidate of overload group N: reached from scripts only, so every Invoke
// form is the base's (an empty Any, no call).
template <int N, class R, class C, class Function, class... Args>
class OverloadMethod : public FunctionMethod<R, Function, Args...>
{
public:
  static constexpr int Group = N;
  using FunctionMethod<R, Function, Args...>::FunctionMethod;

  static std::unique_ptr<OverloadMethod> Create(const std::string& name, Function function)
  {
    return std::make_unique<OverloadMethod>(name, function);
  }

  // Joins the group of its class and script name, whose dispatcher takes the name.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (this->IsExposed())
      ScriptHooks::BindOverload(scriptClass, this->GetLuaName(), this->GetFunction());
  }
};

template <int N, class R, class C, class... Args>
using MethodOverload_class = OverloadMethod<N, R, C, R (C::*)(Args...), Args...>;

template <int N, class R, class C, class... Args>
using MethodOverload_const_class = OverloadMethod<N, R, C, R (C::*)(Args...) const, Args...>;

// Family deduction.
template <class R, class C, class... Args>
std::unique_ptr<MethodD_class<R, C, Args...>> MakeMethod(const std::string& name,
                                                         R (C::*function)(Args...))
{
  return MethodD_class<R, C, Args...>::Create(name, function);
}

template <class R, class C, class... Args>
std::unique_ptr<MethodD_const_class<R, C, Args...>> MakeMethod(const std::string& name,
                                                               R (C::*function)(Args...) const)
{
  return MethodD_const_class<R, C, Args...>::Create(name, function);
}

template <class C, class R, class... Args>
std::unique_ptr<MethodD_static_class<R, C, Args...>> MakeStaticMethod(const std::string& name,
                                                                      R (*function)(Args...))
{
  return MethodD_static_class<R, C, Args...>::Create(name, function);
}

template <int N, class R, class C, class... Args>
std::unique_ptr<MethodOverload_class<N, R, C, Args...>> MakeOverload(const std::string& name,
                                                                     R (C::*function)(Args...))
{
  return MethodOverload_class<N, R, C, Args...>::Create(name, function);
}

template <int N, class R, class C, class... Args>
std::unique_ptr<MethodOverload_const_class<N, R, C, Args...>> MakeOverload(const std::string& name,
                                                                           R (C::*function)(Args...)
                                                                             const)
{
  return MethodOverload_const_class<N, R, C, Args...>::Create(name, function);
}
}
