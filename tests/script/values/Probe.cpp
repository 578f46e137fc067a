/*
 * Describes the probe classes to the reflection layer so that scripts can reach them.
 * RegisterProbes runs one Meta::Register specialisation per type; those of the classes fill a
 * Registrar with entries and finish with HandOver. An entry is open to scripts where SetExpose is
 * called on it and otherwise stays known to reflection alone. Raw and the Bag handlers work on the
 * Lua stack directly instead of taking converted arguments.
 */
#include "Probe.h"

#include "reflection/EnumRegistration.h"
#include "reflection/MemberRecord.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <lua.hpp>

// Shared by every Probe in the process: a script that writes Level changes it for the tests that
// run afterwards, while Limit is registered with a getter alone.
float Probe::s_Limit = 10.0f;
int Probe::s_Level = 1;

// The object sits at index 1 and is left out of the count, so probe:Raw(5, nil) has a top of 3 and
// gives 2: an explicit nil counts.
int Probe::Raw(lua_State* state)
{
  // Every argument after the object, and their count.
  const int count = lua_gettop(state) - 1;
  lua_pushinteger(state, count);
  return 1;
}

int Bag::GetField(lua_State* state, const char* key)
{
  // Returns the number of results pushed, 0 for an unknown key. The lookup uses find because
  // operator[] would add the key to m_Fields.
  const auto found = m_Fields.find(key);
  if (found == m_Fields.end())
    return 0;
  lua_pushnumber(state, found->second);
  return 1;
}

void Bag::SetField(const char* key, lua_State* state)
{
  // The value is at index 3, after object and key. luaL_checknumber raises a Lua error for nil, so
  // assigning nil cannot remove a name. Since C++17 the right side is evaluated first, so a
  // refused value leaves no new entry behind.
  m_Fields[key] = luaL_checknumber(state, 3);
}

template <>
void Meta::Register<EnumRegisterProbeMode>(Meta::Data& record)
{
  // The numbers are written out again here and must follow the enumerators of ProbeMode when those
  // change.
  Meta::RegisterEnumeration<ProbeMode, EnumRegisterProbeMode>(
    record, "ProbeMode", {{"ProbeMode::Off", 0}, {"ProbeMode::On", 1}, {"ProbeMode::Auto", 2}});
}

template <>
void Meta::Register<Probe>(Meta::Data& record)
{
  using Math::Color;
  using Math::Vector3D;
  Meta::Registrar<Probe> r(record, "Probe");
  r.ValueHandler();
  r.AddMember("m_Speed", &Probe::m_Speed).SetExpose();
  r.AddMember("m_Count", &Probe::m_Count).SetExpose();
  r.AddMember("m_Id", &Probe::m_Id).SetExpose();
  r.AddMember("m_Flag", &Probe::m_Flag).SetExpose();
  r.AddMember("m_Ratio", &Probe::m_Ratio).SetExpose();
  r.AddMember("m_Letter", &Probe::m_Letter).SetExpose();
  r.AddMember("m_Byte", &Probe::m_Byte).SetExpose();
  r.AddMember("m_Small", &Probe::m_Small).SetExpose();
  r.AddMember("m_Name", &Probe::m_Name).SetExpose();
  r.AddMember("m_Velocity", &Probe::m_Velocity).SetExpose();
  r.AddMember("m_Mode", &Probe::m_Mode).SetExpose();
  r.AddMember("m_Next", &Probe::m_Next).SetExpose();
  // Built by hand so that the record is read-only before it is added; the C++ field itself stays
  // writable.
  auto fixed = Meta::MemberD_class<Probe, float>::Create("m_Fixed", &Probe::m_Fixed);
  fixed->SetReadOnly(true);
  r.AddMember(fixed).SetExpose();
  r.AddMember("m_Numbers", &Probe::m_Numbers).SetExpose();
  r.AddMember("m_Weights", &Probe::m_Weights).SetExpose();
  // The second word is four bytes with a zero inside; copied as a C string it would shrink to
  // "tw".
  r.AddMember("m_Words", &Probe::m_Words).SetExpose();
  r.AddMember("m_Points", &Probe::m_Points).SetExpose();
  r.AddMember("m_Grid", &Probe::m_Grid).SetExpose();
  r.AddMember("m_Table", &Probe::m_Table).SetExpose();
  r.AddMember("m_Pair", &Probe::m_Pair).SetExpose();
  // A member scripts never see.
  r.AddMember("m_Hidden", &Probe::m_Speed);

  r.AddProperty(Meta::Property_class<Probe, Vector3D, const Vector3D&>::Create(
                  "Direction", &Probe::GetDirection, &Probe::SetDirection))
    .SetExpose();
  r.AddProperty(Meta::Property_get_class<Probe, const Color&>::Create("Tint", &Probe::GetTint))
    .SetExpose();
  // Starts at 3000000000, above the signed 32-bit limit of 2147483647; squeezed through such an
  // int it would become -1294967296.
  r.AddProperty(
     Meta::Property_class<Probe, unsigned, unsigned>::Create("Big", &Probe::GetBig, &Probe::SetBig))
    .SetExpose();
  r.AddProperty(Meta::Property_class<Probe, bool, bool>::Create("On", &Probe::GetOn, &Probe::SetOn))
    .SetExpose();
  r.AddProperty(Meta::Property_get_class<Probe, std::vector<int>>::Create("List", &Probe::GetList))
    .SetExpose();
  r.AddProperty(Meta::Property_class<Probe, ProbeMode, ProbeMode>::Create(
                  "ModeValue", &Probe::GetModeValue, &Probe::SetModeValue))
    .SetExpose();
  r.AddProperty(Meta::Property_static_class<Probe, float, float>::Create(
                  "Limit", [] { return Probe::s_Limit; }))
    .SetExpose();
  r
    .AddProperty(Meta::Property_static_class<Probe, int, int>::Create(
      "Level", [] { return Probe::s_Level; }, [](int level) { Probe::s_Level = level; }))
    .SetExpose();

  r.AddMethod("TakeBool", &Probe::TakeBool).SetExpose();
  r.AddMethod("TakeString", &Probe::TakeString).SetExpose();
  r.AddMethod("TakeInt", &Probe::TakeInt).SetExpose();
  r.AddMethod("TakeNumber", &Probe::TakeNumber).SetExpose();
  r.AddMethod("TakeIntRef", &Probe::TakeIntRef).SetExpose();
  // Stores its argument as well as returning it, so GetLastUnsigned can tell what arrived apart
  // from what was sent back.
  r.AddMethod("EchoUnsigned", &Probe::EchoUnsigned).SetExpose();
  r.AddMethod("GetLastUnsigned", &Probe::GetLastUnsigned).SetExpose();
  r.AddMethod("MaxUnsigned", &Probe::MaxUnsigned).SetExpose();
  r.AddMethod("IsNullProbe", &Probe::IsNullProbe).SetExpose();
  r.AddMethod("IsNullText", &Probe::IsNullText).SetExpose();
  r.AddMethod("VectorLength", &Probe::VectorLength).SetExpose();
  r.AddMethod("MakeVector", &Probe::MakeVector).SetExpose();
  r.AddMethod("Self", &Probe::Self).SetExpose();
  r.AddMethod("WithZero", &Probe::WithZero).SetExpose();
  r.AddMethod("Neighbours", &Probe::Neighbours).SetExpose();
  r.AddMethod("Nested", &Probe::Nested).SetExpose();
  r.AddMethod("TableCopy", &Probe::TableCopy).SetExpose();
  r.AddMethod("Sum", &Probe::Sum).SetExpose();
  r.AddMethod("Unexposed", &Probe::Sum);
  Meta::Method& raw = r.AddMethod("Raw", &Probe::Raw);
  raw.SetRawLua(true);
  raw.SetExpose();
  r.AddStaticMethod("Twice", &Probe::Twice).SetExpose();
  // A plain method of the group's name: reflection finds it, scripts reach the group.
  r.AddMethod("Describe", &Probe::DescribePlain).SetExpose();
  using Describe = std::string (Probe::*)(const std::string&) const;
  // The name covers four member functions, so each cast picks one by its parameter list.
  r.AddOverload<1>("Describe", static_cast<Describe>(&Probe::Describe)).SetExpose();
  r.AddOverload<1>("Describe",
                   static_cast<std::string (Probe::*)(float, float) const>(&Probe::Describe))
    .SetExpose();
  r.AddOverload<1>("Describe",
                   static_cast<std::string (Probe::*)(const Vector3D&) const>(&Probe::Describe))
    .SetExpose();
  r.AddOverload<1>("Describe", static_cast<std::string (Probe::*)(Probe*) const>(&Probe::Describe))
    .SetExpose();
  r.Constructor<>();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ProbeChild>(Meta::Data& record)
{
  Meta::Registrar<ProbeChild> r(record, "ProbeChild");
  r.ValueHandler();
  r.Parent<Probe>();
  r.AddMember("m_Extra", &ProbeChild::m_Extra).SetExpose();
  r.Constructor<>();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Bag>(Meta::Data& record)
{
  Meta::Registrar<Bag> r(record, "Bag");
  r.AddMember("m_Weight", &Bag::m_Weight).SetExpose();
  r.AddProperty(
     Meta::Property_class_new<Bag>::Create("Lua_NewProperty", &Bag::GetField, &Bag::SetField))
    .SetExpose();
  r.AddProperty(Meta::Property_class_func<Bag, int, int>::Create(
                  "Counter",
                  [](const Bag& bag, lua_State* state) {
                    lua_pushinteger(state, bag.m_Counter);
                    return 1;
                  },
                  [](Bag& bag, lua_State* state) {
                    // The value is at index 2 here, not 3 as in SetField, because no key comes
                    // before it.
                    bag.m_Counter = static_cast<int>(luaL_checkinteger(state, 2));
                    return 0;
                  }))
    .SetExpose();
  r.AddProperty(Meta::Property_get_class_func<Bag, Probe*>::Create(
                  "Friend", [](const Bag& bag) { return bag.m_Friend; }))
    .SetExpose();
  r.Constructor<>();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<SealedBag>(Meta::Data& record)
{
  Meta::Registrar<SealedBag> r(record, "SealedBag");
  // Parent<Bag> is not called, so this record holds no entry for m_Weight, Counter or Friend,
  // although the C++ object inherits them.
  r.AddProperty(Meta::Property_class_newscript<SealedBag, Bag>::Create(
                  "Lua_NewProperty", &Bag::GetField, &Bag::SetField, 0))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

void RegisterProbes()
{
  // Makes repeated calls harmless to the records: each test may call this, and the entries are
  // still added once.
  static bool registered = false;
  if (registered)
    return;
  registered = true;
  // The enumeration goes before Probe, whose m_Mode and ModeValue use it, and Probe before
  // ProbeChild, which names it as parent.
  Meta::Register<EnumRegisterProbeMode>(Meta::TypeOf<EnumRegisterProbeMode>());
  Meta::Register<Probe>(Meta::TypeOf<Probe>());
  Meta::Register<ProbeChild>(Meta::TypeOf<ProbeChild>());
  Meta::Register<Bag>(Meta::TypeOf<Bag>());
  Meta::Register<SealedBag>(Meta::TypeOf<SealedBag>());
}
