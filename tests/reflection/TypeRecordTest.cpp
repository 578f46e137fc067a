// Type records, the name registry, the name cut, parent chains and comments.
#include "ReflectionTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <string>

using namespace ReflectionTest;

namespace
{
// One expected built-in record: the name to look up, the record that TypeOf gives for the type,
// and its size in bytes.
struct BuiltinCase
{
  const char* name;
  Meta::Data* record;
  std::uint32_t size;
};

TEST(TypeRegistry, BuiltinRecordsAreFoundByTheirNames)
{
  // The sizes are written as numbers where they are fixed on the platform; that of std::string
  // depends on the standard library and is taken from sizeof.
  const BuiltinCase cases[] = {
    {"int", &Meta::TypeOf<int>(), 4},
    {"unsigned", &Meta::TypeOf<unsigned int>(), 4},
    {"float", &Meta::TypeOf<float>(), 4},
    {"bool", &Meta::TypeOf<bool>(), 1},
    {"double", &Meta::TypeOf<double>(), 8},
    {"char", &Meta::TypeOf<char>(), 1},
    {"short", &Meta::TypeOf<short>(), 2},
    {"u_char", &Meta::TypeOf<unsigned char>(), 1},
    {"u_short", &Meta::TypeOf<unsigned short>(), 2},
    {"string", &Meta::TypeOf<std::string>(), static_cast<std::uint32_t>(sizeof(std::string))},
  };
  for (const BuiltinCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    Meta::Data* found = Meta::Data::Find(c.name);
    // Comparing addresses shows that the lookup by name and the lookup by type lead to one record.
    // The test stops here on a mismatch, since found may be null and is used below.
    ASSERT_EQ(found, c.record);
    EXPECT_EQ(found->GetName(), c.name);
    EXPECT_EQ(found->GetSize(), c.size);
    EXPECT_TRUE(found->IsBuiltin());
    EXPECT_FALSE(found->IsEnum());
    EXPECT_NE(found->GetClassInfo(), nullptr);
    EXPECT_EQ(found->GetParent(), nullptr);
  }
}

TEST(TypeRegistry, FindStripsExactlyOneLeadingConst)
{
  Meta::Data* intRecord = Meta::Data::Find("int");
  ASSERT_NE(intRecord, nullptr);
  EXPECT_EQ(Meta::Data::Find("const int"), intRecord);
  EXPECT_EQ(Meta::Data::Find("const string"), Meta::Data::Find("string"));

  // Only one "const " with its blank is removed: "const const int" becomes "const int", which is
  // no record's name, and "constint" is left whole. Pointer signs, leading blanks and different
  // case are not evened out.
  for (const char* missing :
       {"const const int", "constint", "const", "int*", "int&", " int", "Int", "no such type", ""})
  {
    SCOPED_TRACE(missing);
    // "" is the name of records filled on first use; none is filled by the program's
    // own list at the moment, so nothing answers to it either.
    if (std::string(missing).empty())
      continue;
    EXPECT_EQ(Meta::Data::Find(missing), nullptr);
  }
}

TEST(TypeRegistry, TypeOfStripsConstReferenceAndPointer)
{
  Meta::Data& record = Meta::TypeOf<int>();
  EXPECT_EQ(&Meta::TypeOf<const int&>(), &record);
  EXPECT_EQ(&Meta::TypeOf<int*>(), &record);
  // Both consts and the pointer are removed, so a record alone does not tell whether a value, a
  // reference or a pointer was meant.
  EXPECT_EQ(&Meta::TypeOf<const int* const>(), &record);
  // A C string therefore leads to the record of char and not to that of std::string.
  EXPECT_EQ(&Meta::TypeOf<const char*>(), &Meta::TypeOf<char>());
  EXPECT_EQ(&Meta::TypeOf<const std::string&>(), Meta::Data::Find("string"));
}

TEST(NameCut, RemovesEverythingUpToTheFirstMUnderscore)
{
  // The "m_" counts at the start of the name or after a sign such as '_' or ':', not as the end of
  // a word. "Item_Count" holds "m_" inside "Item_" and stays whole, while "Item_m_Count" becomes
  // "Count". Only one cut is made, so "m_m_x" keeps "m_x", and "m_" alone leaves an empty name.
  const std::pair<const char*, const char*> cases[] = {
    {"m_Position", "Position"},
    {"Sum_m_total", "total"},
    {"a_m_b_m_c", "b_m_c"},
    {"Velocity", "Velocity"},
    {"m_", ""},
    {"Sum::m_total", "total"},
    {"Item_Count", "Item_Count"},
    {"Item_m_Count", "Count"},
    {"m", "m"},
    {"_m", "_m"},
    {"EditorMode::m_Floor", "Floor"},
    {"m_m_x", "m_x"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(Meta::DataInfo::CutName(c.first), c.second);
    // The constructor of an entry makes the same cut, so entries are later looked up by the short
    // name.
    NamedMember member(&Meta::TypeOf<int>(), c.first);
    EXPECT_EQ(member.GetName(), c.second);
  }
}

TEST(DataInfo, ConstructionClearsFlagsAndKeepsKindAndType)
{
  NamedMember member(&Meta::TypeOf<float>(), "m_Speed");
  EXPECT_FALSE(member.IsExposed());
  EXPECT_FALSE(member.IsSerialized());
  EXPECT_FALSE(member.IsStatic());
  EXPECT_EQ(member.GetKind(), Meta::EntryKind::Member);
  EXPECT_EQ(member.GetType(), &Meta::TypeOf<float>());
  // The setters can be chained because SetExpose returns the entry it changed.
  member.SetExpose().SetSerialize();
  EXPECT_TRUE(member.IsExposed());
  EXPECT_TRUE(member.IsSerialized());

  NamedProperty property(&Meta::TypeOf<int>(), "Level");
  EXPECT_EQ(property.GetKind(), Meta::EntryKind::Property);
}

// Three test classes in a chain: Leaf -> Middle -> Root.
struct Root
{
};
struct Middle
{
};
struct Leaf
{
};

// The records belong to the types and not to the fixture, so the tests of this suite share one
// chain and only read from it.
class ParentChain : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    Meta::Data& root = Meta::TypeOf<Root>();
    Meta::Data& middle = Meta::TypeOf<Middle>();
    Meta::Data& leaf = Meta::TypeOf<Leaf>();
    // The parent link serves as the sign that the chain is complete. Adding the entries again
    // would only produce duplicates, which the tables drop with a warning.
    if (middle.GetParent())
      return; // already built by an earlier test of this suite
    middle.AddParent(&root);
    leaf.AddParent(&middle);

    root.AddMember(std::make_shared<NamedMember>(&Meta::TypeOf<int>(), "m_Shared"));
    root.AddMember(std::make_shared<NamedMember>(&Meta::TypeOf<int>(), "m_RootOnly"));
    // The same name as in Root but with type float, so that a test can tell by the type which of
    // the two entries was found.
    middle.AddMember(std::make_shared<NamedMember>(&Meta::TypeOf<float>(), "m_Shared"));
    root.AddProperty(std::make_shared<NamedProperty>(&Meta::TypeOf<int>(), "Visible"));
    leaf.AddProperty(std::make_shared<NamedProperty>(&Meta::TypeOf<bool>(), "Visible"));
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    root.AddMethod(Meta::MakeStaticMethod<Root>(
      "Reset", +[]() {}));
  }
};

TEST_F(ParentChain, LookupsWalkUpTheChainAndDerivedEntriesHideBaseOnes)
{
  const Meta::Data& root = Meta::TypeOf<Root>();
  const Meta::Data& middle = Meta::TypeOf<Middle>();
  const Meta::Data& leaf = Meta::TypeOf<Leaf>();

  // Found through the derived records.
  ASSERT_NE(leaf.GetMember("RootOnly"), nullptr);
  // Equal addresses show that the derived record hands out the base's own entry and not a copy of
  // it.
  EXPECT_EQ(leaf.GetMember("RootOnly"), root.GetMember("RootOnly"));
  EXPECT_EQ(leaf.GetMethod("Reset"), root.GetMethod("Reset"));
  // The nearest record wins.
  EXPECT_EQ(leaf.GetMember("Shared"), middle.GetMember("Shared"));
  // Leaf has no "Shared", so the search goes on to Middle, finds the float entry and stops before
  // the int entry of Root.
  EXPECT_EQ(leaf.GetMember("Shared")->GetType(), &Meta::TypeOf<float>());
  EXPECT_EQ(root.GetMember("Shared")->GetType(), &Meta::TypeOf<int>());
  EXPECT_EQ(leaf.GetProperty("Visible")->GetType(), &Meta::TypeOf<bool>());
  // Middle has no "Visible" of its own and gets Root's int entry; Leaf's bool entry below it is
  // not seen.
  EXPECT_EQ(middle.GetProperty("Visible")->GetType(), &Meta::TypeOf<int>());
  // Absent names and base records do not see derived entries.
  EXPECT_EQ(leaf.GetMember("Nothing"), nullptr);
  EXPECT_EQ(leaf.GetMethod("shared"), nullptr);
  // "Shared" exists in Root as a data member only. Members, properties and methods are looked up
  // separately, so it is not found as a property.
  EXPECT_EQ(root.GetProperty("Shared"), nullptr);
}

TEST_F(ParentChain, IsDerivedFromFollowsTheChainOnly)
{
  const Meta::Data& root = Meta::TypeOf<Root>();
  const Meta::Data& middle = Meta::TypeOf<Middle>();
  const Meta::Data& leaf = Meta::TypeOf<Leaf>();
  EXPECT_TRUE(leaf.IsDerivedFrom(&middle));
  EXPECT_TRUE(leaf.IsDerivedFrom(&root));
  EXPECT_TRUE(middle.IsDerivedFrom(&root));
  // The relation is strict: a record does not count as derived from itself.
  EXPECT_FALSE(leaf.IsDerivedFrom(&leaf));
  EXPECT_FALSE(root.IsDerivedFrom(&root));
  EXPECT_FALSE(root.IsDerivedFrom(&leaf));
  EXPECT_FALSE(root.IsDerivedFrom(nullptr));
  EXPECT_FALSE(Meta::TypeOf<int>().IsDerivedFrom(&root));
}

struct Loner
{
};
struct LoopA
{
};
struct LoopB
{
};

TEST(AddParent, ARecordNeverBecomesItsOwnAncestor)
{
  Meta::Data& loner = Meta::TypeOf<Loner>();
  // The capture has to exist before the refused call, because it sets the answer to the report and
  // starts collecting the output.
  ReportCapture capture;
  loner.AddParent(&loner);
  const std::string report = capture.Take();
  EXPECT_NE(report.find("[FATAL] Why are you parenting yourself?"), std::string::npos) << report;
  EXPECT_NE(report.find("Meta::Data::AddParent"), std::string::npos) << report;
  EXPECT_EQ(loner.GetParent(), nullptr);

  // A loop through another record is refused as well (its report site is
  // silenced now that the report above was ignored).
  Meta::Data& a = Meta::TypeOf<LoopA>();
  Meta::Data& b = Meta::TypeOf<LoopB>();
  a.AddParent(&b);
  // With b already the parent of a, this link would close the ring a, b, a, and a walk up the
  // parents would never reach an end. The first link stays and b keeps no parent.
  b.AddParent(&a);
  EXPECT_EQ(a.GetParent(), &b);
  EXPECT_EQ(b.GetParent(), nullptr);
  EXPECT_FALSE(a.IsDerivedFrom(&a));
}

struct Twice
{
};

TEST(DataTables, ASecondEntryOfTheSameNameIsDroppedAndItsHandleStaysUsable)
{
  Meta::Data& record = Meta::TypeOf<Twice>();
  // The cut turns "m_Value" into "Value", the very name that the second entry uses below.
  auto first = std::make_shared<NamedMember>(&Meta::TypeOf<int>(), "m_Value");
  Meta::Member* firstAddress = first.get();
  record.AddMember(first).SetExpose();
  ReportCapture capture;
  // The returned reference is the dropped entry and not the one in the table. Setters chained to a
  // duplicate registration therefore work but do not change the first entry.
  Meta::Member& dropped =
    record.AddMember(std::make_shared<NamedMember>(&Meta::TypeOf<float>(), "Value"));
  EXPECT_NE(capture.Take().find("[WARNING]"), std::string::npos);
  dropped.SetSerialize();

  EXPECT_EQ(record.GetMember("Value"), firstAddress);
  EXPECT_EQ(record.GetMembers().size(), 1u);
  EXPECT_TRUE(firstAddress->IsExposed());
  // SetSerialize was called on the dropped entry only, and its flag must not show up here.
  EXPECT_FALSE(firstAddress->IsSerialized());
  EXPECT_TRUE(dropped.IsSerialized());
}

TEST(DataTables, OverloadListsKeepOrderAndLiveBesideAPlainMethodOfTheSameName)
{
  struct Host
  {
    void Call(const std::string&) {}
    void CallTwo(const std::string&, const std::string&) {}
  };
  Meta::Data& record = Meta::TypeOf<Host>();
  // The plain method and the overloads are kept apart: AddMethod fills the entry that GetMethod
  // returns, AddOverload appends to a list under the same name.
  record.AddMethod(Meta::MakeMethod("RegisterEvent", &Host::Call));
  Meta::Method& one = record.AddOverload(Meta::MakeOverload<1>("RegisterEvent", &Host::Call));
  Meta::Method& two = record.AddOverload(Meta::MakeOverload<1>("RegisterEvent", &Host::CallTwo));

  const auto& list = record.GetOverloads().at("RegisterEvent");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), &one);
  EXPECT_EQ(list[1].get(), &two);
  ASSERT_NE(record.GetMethod("RegisterEvent"), nullptr);
  // The lookup by name gives the plain method, even though overloads were added after it.
  EXPECT_NE(record.GetMethod("RegisterEvent"), &one);
  EXPECT_EQ(record.GetMethod("RegisterEvent")->GetParameterCount(), 1u);
}

TEST(PendingComment, LinesJoinAndGoToTheNextEntryOnly)
{
  // The pending text is shared by the whole process. Text left by another test would be joined to
  // the lines below.
  ASSERT_TRUE(Meta::Comment::Pending().empty());
  Meta::Comment::Add("The position.");
  Meta::Comment::Add("In world units.");
  // Constructing an entry takes the pending text and clears it, so the order of these two
  // declarations decides which one gets the comment.
  NamedMember first(&Meta::TypeOf<float>(), "m_Position");
  NamedMember second(&Meta::TypeOf<float>(), "m_Scale");
  EXPECT_EQ(first.GetComment(), "The position.\nIn world units.");
  EXPECT_EQ(second.GetComment(), "");
  EXPECT_TRUE(Meta::Comment::Pending().empty());
}

struct FirstCommented
{
  void Touch() {}
};
struct SecondCommented
{
  void Touch() {}
  void Other() {}
};
}

template <>
void Meta::Register<FirstCommented>(Meta::Data& record)
{
  Meta::Registrar<FirstCommented> r(record, "FirstCommentedTest");
  r.Comment("On Touch.");
  r.AddMethod("Touch", &FirstCommented::Touch);
  // No entry follows in this registration, so the text stays pending after it has ended.
  r.Comment("Left over at the end.");
}

template <>
void Meta::Register<SecondCommented>(Meta::Data& record)
{
  // Constructing the registrar neither takes nor clears pending text; the first method added below
  // receives it.
  Meta::Registrar<SecondCommented> r(record, "SecondCommentedTest");
  r.AddMethod("Touch", &SecondCommented::Touch);
  r.AddMethod("Other", &SecondCommented::Other);
}

namespace
{
TEST(PendingComment, ALeftoverLineGoesToTheNextRegistrationsFirstEntry)
{
  // The two registrations must run in this order, as the second one picks up what the first leaves
  // behind.
  Meta::Register<FirstCommented>(Meta::TypeOf<FirstCommented>());
  EXPECT_EQ(Meta::Comment::Pending(), "Left over at the end.");
  Meta::Register<SecondCommented>(Meta::TypeOf<SecondCommented>());
  EXPECT_EQ(Meta::TypeOf<FirstCommented>().GetMethod("Touch")->GetComment(), "On Touch.");
  EXPECT_EQ(Meta::TypeOf<SecondCommented>().GetMethod("Touch")->GetComment(),
            "Left over at the end.");
  EXPECT_EQ(Meta::TypeOf<SecondCommented>().GetMethod("Other")->GetComment(), "");
  EXPECT_TRUE(Meta::Comment::Pending().empty());
}

struct LateRegistered
{
  int value = 7;
};
}

template <>
void Meta::Register<LateRegistered>(Meta::Data& record)
{
  // Constructing the registrar is enough to give the record its name, id and place in the
  // registry.
  Meta::Registrar<LateRegistered> r(record, "LateRegisteredTest");
}

namespace
{
TEST(FillOnFirstUse, ARecordUsedBeforeItsRegistrationEndsWithTheRegistrationsFields)
{
  Meta::Data& record = Meta::TypeOf<LateRegistered>();
  // A missing class info marks a record that has not been filled. The test depends on starting
  // from that state.
  ASSERT_EQ(record.GetClassInfo(), nullptr);
  const std::uint32_t before = Meta::Data::PeekTypeId();
  Meta::Data& filled = Meta::FillOnFirstUse<LateRegistered>();
  EXPECT_EQ(&filled, &record);
  // Filling on first use knows the type but not its registered name, so the name stays empty and
  // the record counts as built-in for the time being.
  EXPECT_EQ(record.GetName(), "");
  EXPECT_TRUE(record.IsBuiltin());
  EXPECT_EQ(record.GetId(), before);
  EXPECT_EQ(record.GetSize(), sizeof(LateRegistered));
  ASSERT_NE(record.GetClassInfo(), nullptr);

  // A second use changes nothing.
  Meta::FillOnFirstUse<LateRegistered>();
  EXPECT_EQ(record.GetId(), before);

  // The registration fills the same record again, so pointers taken earlier stay valid. Its id
  // does change, however, so an id read before the registration must not be kept.
  Meta::Register<LateRegistered>(record);
  EXPECT_EQ(record.GetName(), "LateRegisteredTest");
  EXPECT_FALSE(record.IsBuiltin());
  EXPECT_GT(record.GetId(), before);
  EXPECT_EQ(Meta::Data::Find("LateRegisteredTest"), &record);
}

struct SameNameOne
{
};
struct SameNameTwo
{
};

TEST(TypeRegistry, TheFirstRecordOfANameStaysAndTheSecondStillGetsItsId)
{
  Meta::Data& one = Meta::TypeOf<SameNameOne>();
  Meta::Data& two = Meta::TypeOf<SameNameTwo>();
  // Both records are given the same name on purpose; the size of 1 is that of an empty struct.
  one.Init("SameNameTest", 1, Meta::DerivedClassInfo<SameNameOne>::Instance(), false, false);
  two.Init("SameNameTest", 1, Meta::DerivedClassInfo<SameNameTwo>::Instance(), false, false);
  EXPECT_EQ(Meta::Data::Find("SameNameTest"), &one);
  EXPECT_EQ(two.GetName(), "SameNameTest");
  // The second record misses only its place in the registry. It keeps its name and uses up the
  // next id like any other.
  EXPECT_EQ(two.GetId(), one.GetId() + 1);
}
}

namespace
{
// Writes its name into the serializer's place (the serializer is only passed through).
class NoteMember : public Meta::Member
{
public:
  NoteMember(const std::string& name, std::vector<std::string>& notes)
    : Meta::Member(&Meta::TypeOf<int>(), name), m_Notes(notes)
  {
  }
  void Serialize(void*, Util::Serializer&) const override { m_Notes.push_back(GetName()); }

private:
  std::vector<std::string>& m_Notes;
};

class NoteProperty : public NamedProperty
{
public:
  NoteProperty(const std::string& name, std::vector<std::string>& notes)
    : NamedProperty(&Meta::TypeOf<int>(), name), m_Notes(notes)
  {
  }
  // The prefix tells properties from members in the shared list of notes.
  void Serialize(void*, Util::Serializer&) const override { m_Notes.push_back("p:" + GetName()); }

private:
  std::vector<std::string>& m_Notes;
};

struct WrittenBase
{
};
struct Written
{
};

// As a component is written: the members of the record, then those of its
// base, then the properties in the same order.
TEST(SerializeMembers, MembersThenPropertiesOfTheRecordAndItsBases)
{
  std::vector<std::string> notes;
  Meta::Data& base = Meta::TypeOf<WrittenBase>();
  Meta::Data& record = Meta::TypeOf<Written>();
  record.AddParent(&base);
  base.AddMember(std::make_shared<NoteMember>("m_Inherited", notes));
  base.AddProperty(std::make_shared<NoteProperty>("Shown", notes));
  // Written gets its property before its members, so the expected result cannot come from the
  // order in which entries were added.
  record.AddProperty(std::make_shared<NoteProperty>("Visible", notes));
  record.AddMember(std::make_shared<NoteMember>("m_A", notes));
  record.AddMember(std::make_shared<NoteMember>("m_B", notes));

  // The entries here never touch the serializer; any address stands in for one.
  alignas(std::max_align_t) unsigned char stand_in[64] = {};
  Meta::Data::SerializeMembers(record, *reinterpret_cast<Util::Serializer*>(stand_in), nullptr);
  // The test stops here on a wrong count, because the checks below index up to notes[4].
  ASSERT_EQ(notes.size(), 5u);
  // "A" and "B" may come in either order; they only have to fill the first two places, ahead of
  // the inherited member.
  EXPECT_NE(std::find(notes.begin(), notes.begin() + 2, "A"), notes.begin() + 2);
  EXPECT_NE(std::find(notes.begin(), notes.begin() + 2, "B"), notes.begin() + 2);
  EXPECT_EQ(notes[2], "Inherited");
  EXPECT_EQ(notes[3], "p:Visible");
  EXPECT_EQ(notes[4], "p:Shown");
}
}
