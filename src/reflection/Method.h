#pragma once
#include "reflection/Any.h"
#include "reflection/Data.h"
#include "reflection/DataInfo.h"
#include "reflection/ScriptHooks.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Meta
{
// How a script argument must look to fit a parameter (overload selection).
enum class ParameterKind : std::uint8_t
{
  Number,  // numbers and enumerations
  Boolean, // bool
  String,  // std::string, char, char pointers
  Object,  // a class by value, reference or pointer: exactly that class
};

// The arguments of a call as overload selection sees them.  The script binding
// implements it over the Lua stack; AnyArgumentProbe over a list of Any values.
class ArgumentProbe
{
public:
  virtual ~ArgumentProbe() = default;
  virtual std::size_t Count() const = 0;
  // A number, or a string that converts to one.
  virtual bool IsNumber(std::size_t index) const = 0;
  virtual bool IsBoolean(std::size_t index) const = 0;
  // A string, or a number (which converts to one).
  virtual bool IsString(std::size_t index) const = 0;
  // An object whose class is exactly `record` (a derived class does not fit).
  virtual bool IsInstance(std::size_t index, const Data& record) const = 0;
};

// The record of one function of a reflected class: its name, the type records
// of its result and parameters, and the function.  It can be called with
// arguments held in Any values (Invoke) and put into the class's script tables
// (BindLua, supplied by the script binding).
//
// Every Invoke form of this base returns an empty Any and calls nothing; the
// families override the forms they serve:
// - MethodD_class, MethodD_const_class: the three forms with an object;
// - MethodD_static_class: all six (the object is ignored);
// - MethodOverload_class, MethodOverload_const_class: none (overload groups
//   are reached from scripts only).
// A wrong number of arguments gives an empty Any and no call.  The argument
// list is neither changed nor owned.
class Method : public DataInfo
{
public:
  Method(const std::string& name, Data* result, const std::vector<Data*>& parameters,
         const std::vector<ParameterKind>& kinds, bool isConst, bool isStatic = false);
  virtual ~Method();

  virtual Any Invoke();
  virtual Any Invoke(std::vector<Any*>& args);
  virtual Any Invoke(const std::vector<Any*>& args);
  virtual Any Invoke(AnyRef object);
  virtual Any Invoke(AnyRef object, std::vector<Any*>& args);
  virtual Any Invoke(AnyRef object, const std::vector<Any*>& args);
  // Stores the function into the class being bound under GetLuaName() when the
  // expose flag is set; supplied by the script binding.
  virtual void BindLua(ScriptClass& scriptClass) const {}

  // The name under which scripts reach the method: the registered name, except
  // for the operators Lua expresses as metamethods ("operator+" -> "__add" ...
  // "operator=" -> "assign").
  const std::string& GetLuaName() const;

  // True when the probed arguments fit the parameters in number and kind.
  bool Accepts(const ArgumentProbe& arguments) const;

  // Set for functions that are themselves Lua C functions (script component
  // functions); changes what BindLua installs.
  bool IsRawLua() const { return m_RawLua; }
  void SetRawLua(bool rawLua) { m_RawLua = rawLua; }
  std::uint32_t GetParameterCount() const { return m_ParameterCount; }
  bool IsConst() const { return m_Const != 0; }
  // The "void" record for functions without a result.
  Data* GetResultType() const { return m_Result; }
  const std::vector<Data*>& GetParameterTypes() const { return m_Parameters; }
  const std::vector<ParameterKind>& GetParameterKinds() const { return m_Kinds; }

protected:
  // Reports a call that cannot be made (an argument or the object without a
  // value) and gives the empty result.
  Any RefuseCall(const std::string& reason) const;

private:
  bool m_RawLua = false;
  std::uint32_t m_ParameterCount = 0;
  std::uint8_t m_Const = 0;
  Data* m_Result = nullptr;
  std::vector<Data*> m_Parameters;
  std::vector<ParameterKind> m_Kinds;
};

// The first candidate, in list order, that accepts the arguments; null when none.
Method* SelectOverload(const Data::OverloadList& candidates, const ArgumentProbe& arguments);

// Overload selection over Any arguments, with the script binding's rules: a
// numeric string counts as a number and a number as a string; objects must be
// of exactly the parameter's class.
class AnyArgumentProbe : public ArgumentProbe
{
public:
  explicit AnyArgumentProbe(const std::vector<Any*>& arguments) : m_Arguments(arguments) {}
  std::size_t Count() const override { return m_Arguments.size(); }
  bool IsNumber(std::size_t index) const override;
  bool IsBoolean(std::size_t index) const override;
  bool IsString(std::size_t index) const override;
  bool IsInstance(std::size_t index, const Data& record) const override;

private:
  const Data* TypeAt(std::size_t index) const;

  const std::vector<Any*>& m_Arguments;
};
}
