/*
 * Supplies the parts of a method record that do not depend on its signature, and picks an overload
 * for a set of arguments. SelectOverload asks each candidate's Accepts in turn, and Accepts puts
 * one question per parameter to an ArgumentProbe. AnyArgumentProbe answers by comparing the
 * addresses of type records, so a type must have a single record for a match to work. The Invoke
 * bodies here are fallbacks that call nothing.
 */
#include "reflection/Method.h"

#include "core/GameLog.h"
#include "core/Immortal.h"
#include "reflection/TypeOf.h"

#include <cstdlib>
#include <unordered_map>

namespace Meta
{
// The count comes from `parameters` alone while Accepts walks `kinds`, so both lists need one
// entry per parameter, in the same order.
Method::Method(const std::string& name, Data* result, const std::vector<Data*>& parameters,
               const std::vector<ParameterKind>& kinds, bool isConst, bool isStatic)
  : DataInfo(nullptr, name, EntryKind::Method, isStatic),
    m_ParameterCount(static_cast<std::uint32_t>(parameters.size())), m_Const(isConst ? 1 : 0),
    m_Result(result), m_Parameters(parameters), m_Kinds(kinds)
{
}

Method::~Method() = default;

Any Method::Invoke()
{
  return Any();
}

Any Method::Invoke(std::vector<Any*>&)
{
  return Any();
}

Any Method::Invoke(const std::vector<Any*>&)
{
  return Any();
}

Any Method::Invoke(AnyRef)
{
  return Any();
}

Any Method::Invoke(AnyRef, std::vector<Any*>&)
{
  return Any();
}

Any Method::Invoke(AnyRef, const std::vector<Any*>&)
{
  return Any();
}

Any Method::RefuseCall(const std::string& reason) const
{
  EH_ERROR("Reflected call of \"" + GetName() + "\" not made: " + reason);
  return Any();
}

// The whole registered name is the key, so binary "operator-" gives "__sub" and unary
// "operator-()" gives "__unm".
const std::string& Method::GetLuaName() const
{
  static Immortal<std::unordered_map<std::string, std::string>> operators(
    std::unordered_map<std::string, std::string>{
      {"operator+", "__add"},
      {"operator-", "__sub"},
      {"operator-()", "__unm"},
      {"operator*", "__mul"},
      {"operator/", "__div"},
      {"operator%", "__mod"},
      {"operator==", "__eq"},
      {"operator<", "__lt"},
      {"operator=", "assign"},
      {"operator<=", "__le"},
    });
  const auto found = operators->find(GetName());
  return found != operators->end() ? found->second : GetName();
}

bool Method::Accepts(const ArgumentProbe& arguments) const
{
  // Checked first, so that the probe is only asked about positions that exist.
  if (arguments.Count() != m_ParameterCount)
    return false;
  for (std::size_t i = 0; i < m_Kinds.size(); ++i)
  {
    bool fits = false;
    switch (m_Kinds[i])
    {
    case ParameterKind::Number: fits = arguments.IsNumber(i); break;
    case ParameterKind::Boolean: fits = arguments.IsBoolean(i); break;
    case ParameterKind::String: fits = arguments.IsString(i); break;
    case ParameterKind::Object:
      fits = m_Parameters[i] && arguments.IsInstance(i, *m_Parameters[i]);
      break;
    }
    if (!fits)
      return false;
  }
  return true;
}

// List order decides between overlapping kinds: a number also fits a String parameter, so with
// (String) listed before (Number) the argument 5 selects the first. The list keeps ownership of
// the returned method.
Method* SelectOverload(const Data::OverloadList& candidates, const ArgumentProbe& arguments)
{
  for (const std::shared_ptr<Method>& candidate : candidates)
  {
    if (candidate && candidate->Accepts(arguments))
      return candidate.get();
  }
  return nullptr;
}

namespace
{
bool IsNumberRecord(const Data* type)
{
  if (!type)
    return false;
  static const Data* const numbers[] = {
    &TypeOf<int>(),   &TypeOf<unsigned>(),       &TypeOf<float>(),         &TypeOf<double>(),
    &TypeOf<short>(), &TypeOf<unsigned short>(), &TypeOf<unsigned char>(),
  };
  for (const Data* number : numbers)
  {
    if (type == number)
      return true;
  }
  // The value records of enumerations.
  return type->IsEnum() && type->IsBuiltin();
}

bool IsNumericText(const std::string& text)
{
  if (text.empty())
    return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  std::strtod(begin, &end);
  // Steps over trailing blanks: "12 " then ends at the terminator and passes, while "12x" stops at
  // the x and fails.
  while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
    ++end;
  return end != begin && end && *end == '\0';
}
}

// Null for an index past the end, a null argument or an Any without a type.
const Data* AnyArgumentProbe::TypeAt(std::size_t index) const
{
  const Any* argument = index < m_Arguments.size() ? m_Arguments[index] : nullptr;
  return argument ? argument->GetType() : nullptr;
}

bool AnyArgumentProbe::IsNumber(std::size_t index) const
{
  const Data* type = TypeAt(index);
  if (IsNumberRecord(type))
    return true;
  // A matching type proves that the argument exists, so it can be dereferenced; the text is read
  // only when the Any holds a string value.
  if (type == &TypeOf<std::string>() && !m_Arguments[index]->HoldsPointer() &&
      m_Arguments[index]->GetAddress())
    return IsNumericText(m_Arguments[index]->Get<std::string>());
  return false;
}

bool AnyArgumentProbe::IsBoolean(std::size_t index) const
{
  return TypeAt(index) == &TypeOf<bool>();
}

bool AnyArgumentProbe::IsString(std::size_t index) const
{
  const Data* type = TypeAt(index);
  return type &&
         (type == &TypeOf<std::string>() || type == &TypeOf<char>() || IsNumberRecord(type));
}

bool AnyArgumentProbe::IsInstance(std::size_t index, const Data& record) const
{
  return TypeAt(index) == &record;
}
}

namespace Meta::Detail
{
// `index` counts from zero, the message from one: 0 gives "argument 1 has no value".
std::string UnreadableArgument(int index)
{
  return "argument " + std::to_string(index + 1) + " has no value";
}

const std::vector<Any*>& NoArguments()
{
  static const std::vector<Any*> none;
  return none;
}
}
