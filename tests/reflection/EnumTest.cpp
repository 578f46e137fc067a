// Enumerations: the registry, the two records of each enumeration and "Enum".
#include "ReflectionTestSupport.h"

#include "luabridge/ScriptError.h"
#include "reflection/EnumLua.h"

#include <string>

using namespace ReflectionTest;

namespace
{
// Stand-ins for the program's enumerations, under names of their own so that
// they never meet the real ones in the registries.
enum class ProbePivot
{
  TopLeft,
  TopRight,
  Center,
  CenterTop,
  CenterLeft,
  CenterRight,
  CenterBottom,
  BottomLeft,
  BottomRight,
};
// An empty type that gives the enumeration a second record. Register is specialised on it, and its
// record carries the values as static properties, while the record of ProbePivot describes the
// type of those values.
struct EnumRegisterProbePivot
{
};

// Values that start at 256 instead of 0. The names are registered under the scope "ProbeInput",
// which differs from the enumeration's name, so the scope alone cannot lead to the table.
enum ProbeMouseButtonID
{
  Mouse_Left = 256,
  Mouse_Right = 257,
  Mouse_Middle = 258,
};
struct EnumRegisterProbeMouseButtonID
{
};

// Two names of one value, and a value name with "m_" after the scope.
enum class ProbeShared
{
  // Zeta stands before Alpha on purpose: a lookup of value 1 that went by declaration order would
  // give Zeta, one by ascending name gives Alpha.
  Zeta = 1,
  Alpha = 1,
  Item = 2,
};
struct EnumRegisterProbeShared
{
};
}

template <>
void Meta::Register<EnumRegisterProbePivot>(Meta::Data& record)
{
  // The numbers are written by hand and have to agree with the enumerators, which count up from 0
  // for TopLeft to 8 for BottomRight. A new enumerator in the middle shifts all later numbers.
  Meta::RegisterEnumeration<ProbePivot, EnumRegisterProbePivot>(record, "ProbePivot",
                                                                {{"ProbePivot::TopLeft", 0},
                                                                 {"ProbePivot::TopRight", 1},
                                                                 {"ProbePivot::Center", 2},
                                                                 {"ProbePivot::CenterTop", 3},
                                                                 {"ProbePivot::CenterLeft", 4},
                                                                 {"ProbePivot::CenterRight", 5},
                                                                 {"ProbePivot::CenterBottom", 6},
                                                                 {"ProbePivot::BottomLeft", 7},
                                                                 {"ProbePivot::BottomRight", 8}});
}

template <>
void Meta::Register<EnumRegisterProbeMouseButtonID>(Meta::Data& record)
{
  Meta::RegisterEnumeration<ProbeMouseButtonID, EnumRegisterProbeMouseButtonID>(
    record, "ProbeMouseButtonID",
    {{"ProbeInput::Mouse_Left", 256},
     {"ProbeInput::Mouse_Right", 257},
     {"ProbeInput::Mouse_Middle", 258}});
}

template <>
void Meta::Register<EnumRegisterProbeShared>(Meta::Data& record)
{
  // Four entries leave three in the table: the second Alpha, with 5, is dropped and the first
  // keeps 1. "m_Item" stays whole as a table key, but its property is called "Item".
  Meta::RegisterEnumeration<ProbeShared, EnumRegisterProbeShared>(record, "ProbeShared",
                                                                  {{"ProbeShared::Zeta", 1},
                                                                   {"ProbeShared::Alpha", 1},
                                                                   {"ProbeShared::Alpha", 5},
                                                                   {"ProbeShared::m_Item", 2}});
}

namespace
{
class Enumerations : public testing::Test
{
protected:
  // Fills the records once per process. Class information that is already set means an earlier run
  // of the suite did the work, and the events kept from that run stay valid.
  static void SetUpTestSuite()
  {
    if (Meta::TypeOf<EnumRegisterProbePivot>().GetClassInfo())
      return;
    // Stands before the first Register, so that it is there to record what the registrations hand
    // to scripts.
    RecordingBinding binding;
    Meta::Register<EnumRegisterProbePivot>(Meta::TypeOf<EnumRegisterProbePivot>());
    // Copied before the other two enumerations are registered, so the list holds the events of
    // ProbePivot alone.
    pivotEvents() = binding.events;
    Meta::Register<EnumRegisterProbeMouseButtonID>(Meta::TypeOf<EnumRegisterProbeMouseButtonID>());
    Meta::Register<EnumRegisterProbeShared>(Meta::TypeOf<EnumRegisterProbeShared>());
  }
  // A function-local static, so the events outlive both the binding and the single fixture
  // objects.
  static std::vector<std::string>& pivotEvents()
  {
    static std::vector<std::string> events;
    return events;
  }
};

TEST_F(Enumerations, TheNameFindsTheCompanionAndTheNameWithEnumTheValueRecord)
{
  Meta::Data& companion = Meta::TypeOf<EnumRegisterProbePivot>();
  Meta::Data& values = Meta::TypeOf<ProbePivot>();
  EXPECT_EQ(Meta::Data::Find("ProbePivot"), &companion);
  EXPECT_EQ(Meta::Data::Find("ProbePivotEnum"), &values);

  EXPECT_EQ(companion.GetName(), "ProbePivot");
  EXPECT_EQ(companion.GetSize(), sizeof(EnumRegisterProbePivot));
  EXPECT_FALSE(companion.IsBuiltin());
  EXPECT_TRUE(companion.IsEnum());
  EXPECT_NE(companion.GetClassInfo(), nullptr);

  // Both records give the same name. The suffix "Enum" belongs to the registry key, so looking up
  // the name that this record reports leads to the companion instead.
  EXPECT_EQ(values.GetName(), "ProbePivot");
  // A scoped enumeration without a stated underlying type is stored as an int, hence 4 bytes.
  EXPECT_EQ(values.GetSize(), 4u);
  EXPECT_TRUE(values.IsBuiltin());
  EXPECT_TRUE(values.IsEnum());
  EXPECT_EQ(values.GetClassInfo(), Meta::DerivedClassInfo<ProbePivot>::Instance());
  // The value record was filled twice and keeps the later id.
  EXPECT_GT(values.GetId(), companion.GetId());
}

TEST_F(Enumerations, BothClassesAreHandedToScriptsTheValueClassUnderItsEnumName)
{
  // The order matters: the value class is handed over first and the companion, whose properties
  // have that type, after it.
  const std::vector<std::string> expected{"begin", "add ProbePivotEnum 0", "begin",
                                          "add ProbePivot 0"};
  EXPECT_EQ(pivotEvents(), expected);
}

TEST_F(Enumerations, EveryValueIsAStaticReadOnlyPropertyOfTheCompanion)
{
  const Meta::Data& companion = Meta::TypeOf<EnumRegisterProbePivot>();
  EXPECT_EQ(companion.GetProperties().size(), 9u);
  Meta::Property* bottomRight = companion.GetProperty("BottomRight");
  ASSERT_NE(bottomRight, nullptr);
  EXPECT_TRUE(bottomRight->IsStatic());
  EXPECT_TRUE(bottomRight->IsExposed());
  EXPECT_FALSE(bottomRight->IsSerialized());
  EXPECT_FALSE(bottomRight->HasSetter());
  EXPECT_EQ(bottomRight->GetType(), &Meta::TypeOf<ProbePivot>());
  // The property is static, so null is enough as the object.
  const Any value = bottomRight->Get(nullptr);
  EXPECT_EQ(value.GetType(), &Meta::TypeOf<ProbePivot>());
  EXPECT_EQ(value.Get<ProbePivot>(), ProbePivot::BottomRight);

  // Only "ProbeInput::" is cut here; "Mouse_" is part of the value's name and stays.
  EXPECT_NE(Meta::TypeOf<EnumRegisterProbeMouseButtonID>().GetProperty("Mouse_Left"), nullptr);
  // The name cut applies to value names.
  EXPECT_NE(Meta::TypeOf<EnumRegisterProbeShared>().GetProperty("Item"), nullptr);
}

TEST_F(Enumerations, WritingAValuePropertyIsRefused)
{
  ReportCapture capture;
  ProbePivot replacement = ProbePivot::Center;
  Meta::TypeOf<EnumRegisterProbePivot>().GetProperty("TopLeft")->Set(nullptr, &replacement);
  const std::string report = capture.Take();
  EXPECT_NE(
    report.find("[ERROR] This property is readonly! \nProperty: TopLeft\nClass: ProbePivot"),
    std::string::npos)
    << report;
  // Reads the value again, because a refused write must also leave the property as it was.
  EXPECT_EQ(
    Meta::TypeOf<EnumRegisterProbePivot>().GetProperty("TopLeft")->Get(nullptr).Get<ProbePivot>(),
    ProbePivot::TopLeft);
}

// Each case goes from name to value and back, so it needs a value with one name. Value 1 of
// ProbeShared is left out: Zeta would come back as Alpha. "m_Item" returns unshortened, since the
// tables keep the full scoped names.
TEST_F(Enumerations, NamesAndValuesTranslateBothWays)
{
  const struct
  {
    const char* enumeration;
    const char* scoped;
    int value;
  } cases[] = {
    {"ProbePivot", "ProbePivot::TopLeft", 0},
    {"ProbePivot", "ProbePivot::Center", 2},
    {"ProbePivot", "ProbePivot::BottomRight", 8},
    {"ProbeMouseButtonID", "ProbeInput::Mouse_Left", 256},
    {"ProbeMouseButtonID", "ProbeInput::Mouse_Middle", 258},
    {"ProbeShared", "ProbeShared::m_Item", 2},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.scoped);
    EXPECT_EQ(Meta::EnumMeta::GetEnum(c.enumeration, c.scoped), c.value);
    EXPECT_EQ(Meta::EnumMeta::GetEnumName(c.enumeration, c.value), c.scoped);
  }
}

TEST_F(Enumerations, ASharedValueGivesTheFirstNameInAscendingOrderAndRepeatsKeepTheFirst)
{
  // Zeta and Alpha both stand for 1, and "ProbeShared::Alpha" sorts before "ProbeShared::Zeta".
  EXPECT_EQ(Meta::EnumMeta::GetEnumName("ProbeShared", 1), "ProbeShared::Alpha");
  EXPECT_EQ(Meta::EnumMeta::GetEnum("ProbeShared", "ProbeShared::Alpha"), 1);
  const Meta::EnumMeta::ValueTable* table = Meta::EnumMeta::GetValues("ProbeShared");
  ASSERT_NE(table, nullptr);
  // Alpha, Zeta and m_Item; the repeated Alpha adds no entry.
  ASSERT_EQ(table->size(), 3u);
  EXPECT_EQ(table->begin()->first, "ProbeShared::Alpha");
}

TEST_F(Enumerations, TheEnumClassLooksValuesUpByScopedName)
{
  // GetValue gets no enumeration and takes it from the scope of the name. That works where the two
  // agree, as here; the mouse buttons, scoped "ProbeInput", need GetValueType with the enumeration
  // given apart.
  EXPECT_EQ(EnumLua::GetValue("ProbePivot::BottomRight"), 8);
  EXPECT_EQ(EnumLua::GetValueType("ProbePivot", "ProbePivot::BottomRight"), 8);
  EXPECT_EQ(EnumLua::GetValueType("ProbeMouseButtonID", "ProbeInput::Mouse_Left"), 256);

  // The same through the reflected static methods of "Enum".
  Meta::Data* record = Meta::Data::Find("Enum");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetSize(), sizeof(EnumLua));
  EXPECT_EQ(record->GetParent(), nullptr);
  EXPECT_TRUE(record->GetMembers().empty());
  Meta::Method* getValue = record->GetMethod("GetValue");
  Meta::Method* getValueType = record->GetMethod("GetValueType");
  ASSERT_NE(getValue, nullptr);
  ASSERT_NE(getValueType, nullptr);
  EXPECT_TRUE(getValue->IsExposed());
  Any scoped("ProbePivot::CenterTop");
  // Static methods are invoked with the arguments alone. The list holds pointers to the Any
  // values, so these are named variables that live through the call.
  EXPECT_EQ(getValue->Invoke({&scoped}).Get<int>(), 3);
  Any enumName("ProbeMouseButtonID"), button("ProbeInput::Mouse_Right");
  EXPECT_EQ(getValueType->Invoke({&enumName, &button}).Get<int>(), 257);
}

TEST(EnumMeta, StripScopeTakesTheTextAfterTheFirstScope)
{
  EXPECT_EQ(Meta::EnumMeta::StripScope("EditorMode::Floor"), "Floor");
  EXPECT_EQ(Meta::EnumMeta::StripScope("Input::Mouse_Left"), "Mouse_Left");
  // Only the first scope goes, so a nested name keeps the rest of its path.
  EXPECT_EQ(Meta::EnumMeta::StripScope("A::B::C"), "B::C");
  // Without "::" the text comes back unchanged.
  EXPECT_EQ(Meta::EnumMeta::StripScope("NoScope"), "NoScope");
}

TEST(EnumMeta, ValuesOfAnUnknownEnumerationAreIgnoredAndRepeatsKeepTheFirst)
{
  // AddValue does not create the table: without an AddEnum before it, the value is dropped and
  // GetValues still gives null.
  Meta::EnumMeta::AddValue("NeverAddedProbe", "NeverAddedProbe::X", 1);
  EXPECT_EQ(Meta::EnumMeta::GetValues("NeverAddedProbe"), nullptr);

  Meta::EnumMeta::AddEnum("RepeatProbe");
  Meta::EnumMeta::AddValue("RepeatProbe", "RepeatProbe::A", 1);
  // Adding the enumeration again must not empty its table. Were it emptied, the next line would
  // store 2 for A; as the table survives, A is a repeat and keeps 1.
  Meta::EnumMeta::AddEnum("RepeatProbe");
  Meta::EnumMeta::AddValue("RepeatProbe", "RepeatProbe::A", 2);
  ASSERT_NE(Meta::EnumMeta::GetValues("RepeatProbe"), nullptr);
  EXPECT_EQ(Meta::EnumMeta::GetValues("RepeatProbe")->at("RepeatProbe::A"), 1);
}

// Each report site speaks once per run (the answer is Ignore), so each is
// checked by one test.
TEST_F(Enumerations, AnUnknownEnumerationInGetEnumIsReported)
{
  ReportCapture capture;
  // "ProbeInput" is the scope of the mouse buttons, not an enumeration.
  EXPECT_EQ(Meta::EnumMeta::GetEnum("ProbeInput", "ProbeInput::Mouse_Left"), 0);
  // The failed lookup returned 0, which is also a real value in other enumerations, such as
  // ProbePivot::TopLeft. The report is what tells the two apart.
  const std::string report = capture.Take();
  EXPECT_NE(report.find("[ERROR] Enum type can not be found!\nEnum Type: ProbeInput\nName: "
                        "ProbeInput::Mouse_Left"),
            std::string::npos)
    << report;
  // The report also names the function it came from. GetEnum and GetEnumName share the first line
  // of this message, so the name shows which of them spoke.
  EXPECT_NE(report.find("Meta::EnumMeta::GetEnum"), std::string::npos) << report;
}

TEST_F(Enumerations, AnUnknownScopedNameInGetEnumIsReported)
{
  // The enumeration exists this time and the value is real, but the name comes without its scope,
  // so the lookup fails at the second step and the message says "Enum" instead of "Enum type".
  ReportCapture capture;
  // Value tables are keyed by scoped names.
  EXPECT_EQ(Meta::EnumMeta::GetEnum("ProbePivot", "BottomRight"), 0);
  const std::string report = capture.Take();
  EXPECT_NE(report.find("[ERROR] Enum can not be found!\nEnum Type: ProbePivot\nName: BottomRight"),
            std::string::npos)
    << report;
}

// "Enum" serves scripts: a name it cannot find refuses the call with the
// binding's script error, which the calling script gets as a Lua error.
TEST_F(Enumerations, TheEnumClassRefusesAnUnknownNameWithAScriptError)
{
  // The second case names a real button, yet it fails: through GetValue the scope "ProbeInput" is
  // taken for the enumeration, and no enumeration has that name.
  const struct
  {
    const char* enumeration; // empty: through GetValue
    const char* scoped;
    const char* message;
  } cases[] = {
    {"", "ProbePivot::BottomRigth",
     "Enum can not be found!\nEnum Type: ProbePivot\nName: ProbePivot::BottomRigth"},
    {"", "ProbeInput::Mouse_Left",
     "Enum type can not be found!\nEnum Type: ProbeInput\nName: ProbeInput::Mouse_Left"},
    {"ProbePivot", "BottomRight",
     "Enum can not be found!\nEnum Type: ProbePivot\nName: BottomRight"},
  };
  for (const auto& c : cases)
  {
    // A new capture for each case, so that text from one cannot be blamed on the next.
    ReportCapture capture;
    try
    {
      // Tests the first character: the empty string chooses GetValue, any other text is passed on
      // as the enumeration.
      if (*c.enumeration)
        EnumLua::GetValueType(c.enumeration, c.scoped);
      else
        EnumLua::GetValue(c.scoped);
      // Reached only if the call did not throw. ADD_FAILURE does not end the test, so the
      // remaining cases still run.
      ADD_FAILURE() << c.scoped << " was found";
    }
    catch (const luabridge::ScriptError& error)
    {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    // The refusal travels by the exception alone; a report as well would tell the same error
    // twice.
    EXPECT_EQ(capture.Take(), "") << c.scoped;
  }
}

TEST_F(Enumerations, AnUnknownEnumerationInGetEnumNameIsReported)
{
  ReportCapture capture;
  // An unknown enumeration gives an empty name, not a null or an exception.
  EXPECT_EQ(Meta::EnumMeta::GetEnumName("NoSuchEnumProbe", 1), "");
  const std::string report = capture.Take();
  EXPECT_NE(report.find("[ERROR] Enum type can not be found!\nEnum Type: NoSuchEnumProbe\n"),
            std::string::npos)
    << report;
  EXPECT_NE(report.find("Meta::EnumMeta::GetEnumName"), std::string::npos) << report;
}

TEST_F(Enumerations, AnUnknownValueInGetEnumNameIsReported)
{
  ReportCapture capture;
  // The values of ProbePivot end at 8, so 99 finds the table but no entry in it, which is the
  // second kind of failure.
  EXPECT_EQ(Meta::EnumMeta::GetEnumName("ProbePivot", 99), "");
  const std::string report = capture.Take();
  EXPECT_NE(report.find("[ERROR] Enum can not be found!\nEnum Type: ProbePivot\n"),
            std::string::npos)
    << report;
}
}
