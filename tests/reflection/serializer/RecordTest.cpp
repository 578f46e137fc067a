// Member and property records and the script value-handler registry.
#include "SerializerTestSupport.h"

#include "components/TestComp.h"
#include "engine/GameObject.h"

using namespace SerializerTest;

namespace
{
// SetUp registers the test types before each test; Member() depends on it, since it looks its
// records up in the registered type of Mover.
class Records : public testing::Test
{
protected:
  void SetUp() override { RegisterTestTypes(); }
  static const Meta::Member& Member(const std::string& name)
  {
    // The result is dereferenced unchecked, so pass only names that Mover has registered, in the
    // form without "m_" ("Speed", not "m_Speed").
    return *Meta::TypeOf<Mover>().GetMember(name);
  }
};

// Counts the calls of its setter, so that a test can tell a write made through SetValue from one
// made straight into m_Value by offset.
struct Counter
{
  float GetValue() const { return m_Value; }
  void SetValue(float value)
  {
    m_Value = value;
    ++sets;
  }
  float m_Value = 0.0f;
  int sets = 0;
};
}

TEST_F(Records, MembersCompareByTheRuleOfTheirKind)
{
  Mover a;
  Mover b;
  a.m_Speed = 0.1f;
  b.m_Speed = 0.1f;
  EXPECT_TRUE(Member("Speed").Compare(&a, &b));
  // Floats are held to a strict rule: a difference of about 0.0000001 already makes the two
  // members unequal.
  b.m_Speed = 0.1000001f;
  EXPECT_FALSE(Member("Speed").Compare(&a, &b));

  a.m_Direction = Math::Vector3D(1, 2, 3);
  // The rule for vectors is not the same for each component: 0.00005 more in x still compares
  // equal, while the same amount more in y, below, does not.
  b.m_Direction = Math::Vector3D(1.00005f, 2, 3);
  EXPECT_TRUE(Member("Direction").Compare(&a, &b));
  b.m_Direction = Math::Vector3D(1, 2.00005f, 3);
  EXPECT_FALSE(Member("Direction").Compare(&a, &b));

  a.m_Tags = {"x", "y"};
  b.m_Tags = {"x", "y"};
  EXPECT_TRUE(Member("Tags").Compare(&a, &b));
  b.m_Tags.push_back("z");
  EXPECT_FALSE(Member("Tags").Compare(&a, &b));

  a.m_Layers = {Surface{0.25f}};
  b.m_Layers = {Surface{0.5f}};
  EXPECT_FALSE(Member("Layers").Compare(&a, &b));
  // The target comes first and the source second: the 0.25 in a is replaced by the 0.5 from b.
  Member("Layers").SetFromOther(&a, &b);
  EXPECT_EQ(a.m_Layers.front().m_Friction, 0.5f);
}

TEST_F(Records, AMemberNotMarkedForFilesWritesNothingButStillReads)
{
  // A record built on its own, without SetSerialize(). The mark governs writing alone: Serialize
  // gives no text, yet Deserialize replaces the 5 with 12. The record's name drops the "m_"
  // prefix.
  Meta::MemberD_class<Mover, int> count("m_Count", Meta::OffsetOf(&Mover::m_Count));
  EXPECT_EQ(count.GetName(), "Count");
  EXPECT_FALSE(count.IsSerialized());
  Mover mover;
  mover.m_Count = 5;
  EXPECT_EQ(Written([&](Util::Serializer& s) { count.Serialize(&mover, s); }), "");
  Util::Serializer serializer;
  serializer.OpenReadText(" 12");
  count.Deserialize(&mover, serializer);
  EXPECT_EQ(mover.m_Count, 12);
}

TEST_F(Records, FunctionAccessorsReplaceTheOffset)
{
  Meta::MemberD_class<Counter, float> member("m_Value", Meta::OffsetOf(&Counter::m_Value));
  member.SetSerialize();
  member.SetGetter(&Counter::GetValue);
  member.SetSetter(&Counter::SetValue);
  // With both accessors set, the record no longer reaches the value through the offset it was
  // built with.
  EXPECT_FALSE(member.IsByOffset());
  Counter a;
  Counter b;
  a.m_Value = 2.0f;
  EXPECT_EQ(Written([&](Util::Serializer& s) { member.Serialize(&a, s); }), "Value 2\n");
  EXPECT_FALSE(member.Compare(&a, &b));
  member.SetFromOther(&b, &a);
  EXPECT_EQ(b.m_Value, 2.0f);
  // The copied value alone would not show which way it came; the count of one shows that
  // SetFromOther called the setter, and called it once.
  EXPECT_EQ(b.sets, 1);
  EXPECT_TRUE(member.Compare(&a, &b));
}

TEST_F(Records, GuardedMembersReportAGetterAndReadingWhatIsNotWritten)
{
  Meta::MemberD_class<Counter, float> member("m_Value", Meta::OffsetOf(&Counter::m_Value));
  // A guarded member still does its work when it reports: the 2.5 is stored although the member is
  // not marked for files.
  member.SetGuarded();
  Counter counter;
  {
    ReportCapture capture;
    Util::Serializer serializer;
    serializer.OpenReadText(" 2.5");
    member.Deserialize(&counter, serializer);
    const std::string log = capture.Take();
    EXPECT_EQ(counter.m_Value, 2.5f);
    EXPECT_NE(log.find("[WARNING] This member isn't marked to be serialized but it is being "
                       "deserialized: Value"),
              std::string::npos)
      << log;
  }
  // Marked now, so that Serialize writes a line and the getter is used for it.
  member.SetSerialize();
  member.SetGetter(&Counter::GetValue);
  ReportCapture capture;
  EXPECT_EQ(Written([&](Util::Serializer& s) { member.Serialize(&counter, s); }), "Value 2.5\n");
  EXPECT_TRUE(member.Compare(&counter, &counter));
  const std::string log = capture.Take();
  // One write and one comparison give two reports together, although the comparison is handed two
  // objects.
  EXPECT_EQ(Count(log, "Members having a getter has been depricated.  Go bug dulo and don't close "
                       "this error dialog box if he is there"),
            2u)
    << log;
}

TEST_F(Records, PropertiesGoThroughTheirFunctions)
{
  // The third type is that of the setter's parameter: SetValue takes a plain float, where a setter
  // taking a const reference would need that here.
  auto property = Meta::Property_class<Counter, float, float>::Create("Value", &Counter::GetValue,
                                                                      &Counter::SetValue);
  property->SetSerialize();
  EXPECT_TRUE(property->HasSetter());
  Counter a;
  Counter b;
  a.m_Value = 1.5f;
  EXPECT_EQ(Written([&](Util::Serializer& s) { property->Serialize(&a, s); }, 1), "  Value 1.5\n");
  EXPECT_FALSE(property->Compare(&a, &b));
  property->SetFromOther(&b, &a);
  EXPECT_EQ(b.m_Value, 1.5f);
  EXPECT_EQ(b.sets, 1);

  Util::Serializer serializer;
  serializer.OpenReadText(" 4.25");
  property->Deserialize(&b, serializer);
  EXPECT_EQ(b.m_Value, 4.25f);
  // Reading from text goes through the setter too: one call from SetFromOther and one from
  // Deserialize make two.
  EXPECT_EQ(b.sets, 2);
  EXPECT_EQ(property->Get(&b).Get<float>(), 4.25f);
}

TEST_F(Records, AReadOnlyPropertyRefusesWritesWithItsReport)
{
  const Meta::Property* property = Meta::TypeOf<GameObject>().GetProperty("TestComp");
  // Stops the test here if the lookup fails, because the pointer is dereferenced below.
  ASSERT_NE(property, nullptr);
  GameObject object;
  TestComp value;
  ReportCapture capture;
  property->Set(&object, &value);
  const std::string log = capture.Take();
  EXPECT_NE(log.find("This property is readonly! \nProperty: TestComp\nClass: GameObject"),
            std::string::npos)
    << log;
  // The refused write leaves the object as it was: no component has been added to it.
  EXPECT_EQ(object.GetComponents().size(), 0u);

  // Read-only properties have no line in files and always count as different.
  EXPECT_EQ(Written([&](Util::Serializer& s) { property->Serialize(&object, s); }), "");
  EXPECT_FALSE(property->Compare(&object, &object));
}

TEST_F(Records, StaticPropertiesHaveNoLineInFiles)
{
  int stored = 3;
  // Both functions hold a reference to the local above, so it must outlive the property. They need
  // no object, which is why null can be passed below.
  auto property = Meta::Property_static_class<Counter, int, int>::Create(
    "Stored", [&stored] { return stored; }, [&stored](int value) { stored = value; });
  property->SetSerialize();
  EXPECT_TRUE(property->HasSetter());
  EXPECT_EQ(Written([&](Util::Serializer& s) { property->Serialize(nullptr, s); }), "");
  EXPECT_FALSE(property->Compare(nullptr, nullptr));
  // Without a second function the property has no setter.
  auto readOnly = Meta::Property_static_class<Counter, int, int>::Create("Fixed", [] { return 1; });
  EXPECT_FALSE(readOnly->HasSetter());
}

TEST_F(Records, ValueHandlersAreFoundByTheirTypeWord)
{
  const std::shared_ptr<LuaProperty> unsignedHandler = LuaProperty::Find("unsigned");
  const std::shared_ptr<LuaProperty> objectId = LuaProperty::Find("GameObjectId");
  ASSERT_TRUE(unsignedHandler);
  ASSERT_TRUE(objectId);
  EXPECT_NE(unsignedHandler, objectId);
  // "GameObjectId" has a handler object of its own, but one that handles its values as unsigned.
  EXPECT_NE(dynamic_cast<LuaPropertyD<unsigned>*>(objectId.get()), nullptr);
  EXPECT_TRUE(LuaProperty::Find("TestComp"));
  // A word without a handler gives an empty pointer, so callers must test the result before using
  // it.
  EXPECT_FALSE(LuaProperty::Find("Component"));
  EXPECT_FALSE(LuaProperty::Find(""));

  // A later registration under the same word replaces the earlier handler.
  LuaPropertyD<int>::Register("SerializerTestWord");
  LuaPropertyD<float>::Register("SerializerTestWord");
  // The cast gives null both for a missing handler and for one still of the int kind, so this one
  // check covers both failures.
  EXPECT_NE(dynamic_cast<LuaPropertyD<float>*>(LuaProperty::Find("SerializerTestWord").get()),
            nullptr);

  // The handlers' text forms.
  const std::shared_ptr<LuaProperty> intHandler = LuaProperty::Find("int");
  Any value;
  // Puts an int of 0 into the empty value, so that Get<int>() below finds the type it asks for.
  intHandler->SetDefault(value);
  EXPECT_EQ(value.Get<int>(), 0);
  const int five = 5;
  // The value is passed by address, so what it points to must be of the handler's own type.
  intHandler->Set(value, &five);
  EXPECT_EQ(Written([&](Util::Serializer& s) { intHandler->Serialize(s, "Speed", value); }, 2),
            "    Speed 5\n");
  Any letter;
  LuaProperty::Find("u_char")->SetDefault(letter);
  Util::Serializer serializer;
  serializer.OpenReadText(" A");
  LuaProperty::Find("u_char")->Read(serializer, letter);
  // The letter is read as a character, not as a number: "A" becomes 65, and Write turns 65 back
  // into "A".
  EXPECT_EQ(letter.Get<unsigned char>(), 65);
  EXPECT_EQ(Written([&](Util::Serializer& s) { LuaProperty::Find("u_char")->Write(s, letter); }),
            "A");
}
