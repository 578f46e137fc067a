// Containers in the text format: list blocks, tree blocks, pairs, and the
// test component that holds one container of each kind.
#include "SerializerTestSupport.h"

#include "components/TestComp.h"
#include "engine/GameObject.h"

#include <functional>
#include <map>
#include <set>

using namespace SerializerTest;

namespace
{
class Containers : public testing::Test
{
protected:
  void SetUp() override { RegisterTestTypes(); }
};

template <class Container>
Container ReadBlock(const std::string& text, std::string* log = nullptr)
{
  ReportCapture capture;
  Util::Serializer serializer;
  serializer.OpenReadText(text, "block.txt");
  Container container;
  Util::ValueText<Container>::Read(serializer, container);
  const std::string output = capture.Take();
  if (log)
    *log = output;
  return container;
}

TestComp FilledTestComp()
{
  TestComp comp;
  comp.m_PairTest = {7, "seven"};
  comp.m_MapTest = {{"b", 2}, {"a", 1}};
  comp.m_UMapTest = {{"x", 0.5}, {"y", -2.25}};
  comp.m_MMapTest = {{1, 2u}, {1, 3u}, {0, 4000000000u}};
  comp.m_UMMapTest = {{1.5f, 'x'}, {1.5f, 'y'}, {-2.0f, 'z'}};
  comp.m_SetTest = {4, 3, 9};
  comp.m_USetTest = {0.125, 8.0};
  comp.m_MSetTest = {"a", "a", "b c"};
  comp.m_UMSetTest = {'k', 'k', 'm'};
  return comp;
}
}

TEST_F(Containers, ListBlocksReadAlikeInEveryLayout)
{
  struct Case
  {
    const char* text;
    std::vector<int> expected;
  };
  const Case cases[] = {
    {"{}", {}},
    {"{ }", {}},
    {"{\n}", {}},
    {"{\r\n}", {}},
    {"// before\n{ }", {}},
    {"{1,2,3}", {1, 2, 3}},
    {"{ 1 , 2 , 3 }", {1, 2, 3}},
    {"\n{\n  1,\n  2,\n  3\n}", {1, 2, 3}},
    {"\r\n{\r\n  1,\r\n  2,\r\n  3\r\n}", {1, 2, 3}},
  };
  for (const Case& c : cases)
  {
    std::string log;
    EXPECT_EQ(ReadBlock<std::vector<int>>(c.text, &log), c.expected) << c.text;
    EXPECT_EQ(log.find("Missing seperator"), std::string::npos) << c.text;
  }
}

TEST_F(Containers, AnEnumerationNameLeavesItsCommaForTheList)
{
  std::string log;
  EXPECT_EQ(ReadBlock<std::vector<Mode>>("{ MoverMode::Run, MoverMode::Fly,MoverMode::Walk}", &log),
            (std::vector<Mode>{Mode::Run, Mode::Fly, Mode::Walk}));
  EXPECT_EQ(log.find("Missing seperator"), std::string::npos) << log;
}

// Reproducer: a misspelt value in a list of enumeration values was reported
// and then added as the value 0, a value the file never named.  It is left
// out; the elements around it are read.
TEST_F(Containers, AnElementThatNamesNoValueIsReportedAndLeftOut)
{
  std::string log;
  EXPECT_EQ(
    ReadBlock<std::vector<Mode>>("{ MoverMode::Fly, MoverMode::Flyy, MoverMode::Run }", &log),
    (std::vector<Mode>{Mode::Fly, Mode::Run}));
  EXPECT_EQ(
    Count(log, "[ERROR] Enum can not be found!\nEnum Type: MoverMode\nName: MoverMode::Flyy"), 1u)
    << log;
  EXPECT_EQ(ReadBlock<std::set<Mode>>("{ MoverMode::Walkk, MoverMode::Fly }", &log),
            std::set<Mode>{Mode::Fly});
  EXPECT_EQ(
    (ReadBlock<std::map<Mode, int>>("{ { MoverMode::Runn 1 }, { MoverMode::Run 2 } }", &log)),
    (std::map<Mode, int>{{Mode::Run, 2}}));
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
}

TEST_F(Containers, AMissingSeparatorIsReportedAndTheElementAfterItRead)
{
  std::string log;
  EXPECT_EQ(ReadBlock<std::vector<int>>("{ 1 2 }", &log), (std::vector<int>{1, 2}));
  EXPECT_EQ(Count(log, "[ERROR] Missing seperator in list! \nFile: block.txt\nLine: 1\n"), 1u)
    << log;

  EXPECT_EQ(ReadBlock<std::set<int>>("{ 3 4 }", &log), (std::set<int>{3, 4}));
  EXPECT_EQ(Count(log, "[ERROR] Missing seperator in container! \nFile: block.txt\nLine: 1\n"), 1u)
    << log;

  // Each gap is one missing separator.
  EXPECT_EQ(ReadBlock<std::vector<int>>("{\n  1 2 3 4\n}", &log), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Count(log, "Missing seperator"), 3u) << log;
  EXPECT_EQ(Count(log, "[ERROR] Missing seperator in list! \nFile: block.txt\nLine: 2\n"), 3u)
    << log;

  // Stray text that cannot begin an element is passed over up to the next
  // separator or element, as one missing separator.
  EXPECT_EQ(ReadBlock<std::vector<int>>("{ 1 x y, 2 }", &log), (std::vector<int>{1, 2}));
  EXPECT_EQ(Count(log, "Missing seperator"), 1u) << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
}

// Reproducer: one missing comma between two strings gave a report for each
// character of the second string (eight, in two different texts).
TEST_F(Containers, OneMissingSeparatorIsOneReportWithItsFileAndLine)
{
  std::string log;
  EXPECT_EQ(ReadBlock<std::vector<std::string>>("\n\n{ \"TfLeaf\" \"TfLeaf\" }", &log),
            (std::vector<std::string>{"TfLeaf", "TfLeaf"}));
  EXPECT_EQ(Count(log, "[ERROR]"), 1u) << log;
  EXPECT_EQ(Count(log, "[ERROR] Missing seperator in list! \nFile: block.txt\nLine: 3\n"), 1u)
    << log;

  // Each gap between elements is one mistake with its own line: the first
  // ones of a file are reported each in full, the rest share one text.
  std::string text = "{";
  for (int line = 2; line <= 14; ++line)
    text += "\n  \"a\" \"b\",";
  text += "\n  \"last\"\n}";
  EXPECT_EQ(ReadBlock<std::vector<std::string>>(text, &log).size(), 27u);
  EXPECT_EQ(Count(log, "[ERROR]"), 13u) << log;
  for (int line = 2; line <= 11; ++line)
    EXPECT_EQ(Count(log, "Missing seperator in list! \nFile: block.txt\nLine: " +
                           std::to_string(line) + "\n"),
              1u)
      << line << log;
  EXPECT_EQ(Count(log, "More missing separators in list, after the first one at line 2\nFile: "
                       "block.txt\n"),
            3u)
    << log;

  EXPECT_EQ((ReadBlock<std::set<std::string>>("{ \"x\" \"y\", \"z\" }", &log)),
            (std::set<std::string>{"x", "y", "z"}));
  EXPECT_EQ(Count(log, "[ERROR]"), 1u) << log;
  EXPECT_EQ(Count(log, "Missing seperator in container! \nFile: block.txt\nLine: 1\n"), 1u) << log;
}

// Reproducer: a missing comma between two blocks of a list (colours, objects,
// inner lists) dropped the second block character by character up to its
// "}", which then ended the list; the list's own "}" ended the object around
// it, and every entry after it was reported as unknown or as another missing
// separator.  Now every kind of element reads as in a list of numbers: one
// report at the line of the gap, the element after it read, and the text
// after the list read as written.
TEST_F(Containers, AMissingSeparatorBetweenElementsOfAnyKindIsOneReportAndLosesNothing)
{
  using Colors = std::vector<Math::Color>;
  using Nested = std::vector<std::vector<int>>;
  using Layers = std::vector<Surface>;
  using Modes = std::vector<Mode>;
  using Names = std::map<std::string, int>;
  // Reads the block of the text into a container of the type and checks it.
  const auto block = [](auto expected) {
    return [expected](Util::Serializer& serializer) {
      decltype(expected) read;
      Util::ValueText<decltype(expected)>::Read(serializer, read);
      EXPECT_EQ(read, expected);
    };
  };
  const struct
  {
    const char* name;
    const char* text; // a block, then the word "next"
    std::size_t line; // of the one report
    const char* kind;
    std::function<void(Util::Serializer&)> readAndCheck;
  } cases[] = {
    {"list of blocks", "{\n  { 255 0 0 255 }\n  { 0 255 0 255 },\n  { 0 0 255 255 }\n}\nnext", 3,
     "list", block(Colors{{1.f, 0.f, 0.f, 1.f}, {0.f, 1.f, 0.f, 1.f}, {0.f, 0.f, 1.f, 1.f}})},
    {"list of strings", "{ \"a\"\n  \"b\", \"c\" }\nnext", 2, "list",
     block(std::vector<std::string>{"a", "b", "c"})},
    {"nested list", "{\n  {\n    1,\n    2\n  }\n  {\n    3\n  }\n}\nnext", 6, "list",
     block(Nested{{1, 2}, {3}})},
    {"nested list, gap inside", "{\n  {\n    1\n    2\n  },\n  {\n    3\n  }\n}\nnext", 4, "list",
     block(Nested{{1, 2}, {3}})},
    {"list of objects", "{\n  {\n    Friction 0.25\n  }\n  {\n    Friction 0.75\n  }\n}\nnext", 5,
     "list", block(Layers{Surface{0.25f}, Surface{0.75f}})},
    {"list of enumeration values", "{ MoverMode::Run\n  MoverMode::Fly }\nnext", 2, "list",
     block(Modes{Mode::Run, Mode::Fly})},
    {"map", "{\n  { \"a\" 1 }\n  { \"b\" 2 }\n}\nnext", 3, "container",
     block(Names{{"a", 1}, {"b", 2}})},
    {"stray block in a list of numbers", "{ 1 { 9 } 2 }\nnext", 1, "list",
     block(std::vector<int>{1, 2})},
    {"stray word in a list of blocks", "{\n  { 1 2 3 }\n  junk { 4 5 6 }\n}\nnext", 3, "list",
     block(std::vector<Math::Vector3D>{{1, 2, 3}, {4, 5, 6}})},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ReportCapture capture;
    Util::Serializer serializer;
    serializer.OpenReadText(c.text, "block.txt");
    c.readAndCheck(serializer);
    std::string after;
    EXPECT_TRUE(serializer.ReadWord(after));
    EXPECT_EQ(after, "next");
    const std::string log = capture.Take();
    EXPECT_EQ(Count(log, "[ERROR]"), 1u) << log;
    EXPECT_EQ(Count(log, std::string("[ERROR] Missing seperator in ") + c.kind +
                           "! \nFile: block.txt\nLine: " + std::to_string(c.line) + "\n"),
              1u)
      << log;
  }
}

TEST_F(Containers, RepeatedKeysKeepTheFirstExceptInTheMultiKinds)
{
  const std::string text = "{ { 1 10 }, { 1 20 }, { 2 30 } }";
  EXPECT_EQ((ReadBlock<std::map<int, int>>(text)), (std::map<int, int>{{1, 10}, {2, 30}}));
  EXPECT_EQ((ReadBlock<std::multimap<int, int>>(text)),
            (std::multimap<int, int>{{1, 10}, {1, 20}, {2, 30}}));
  EXPECT_EQ(ReadBlock<std::multiset<int>>("{ 5, 5, 6 }").count(5), 2u);
  EXPECT_EQ(ReadBlock<std::set<int>>("{ 5, 5, 6 }").size(), 2u);
  // Extra text inside a map element's braces is passed over.
  EXPECT_EQ((ReadBlock<std::map<int, int>>("{ { 1 2 3 } }")), (std::map<int, int>{{1, 2}}));
}

TEST_F(Containers, TheDefaultTestCompWritesItsPairAndEightEmptyBlocks)
{
  const std::map<std::string, std::string> entries = {
    {"PairTest", "  PairTest { 1 \"blah\" }\n"}, {"MapTest", "  MapTest \n  {\n  }\n"},
    {"UMapTest", "  UMapTest \n  {\n  }\n"},     {"MMapTest", "  MMapTest \n  {\n  }\n"},
    {"UMMapTest", "  UMMapTest \n  {\n  }\n"},   {"SetTest", "  SetTest \n  {\n  }\n"},
    {"USetTest", "  USetTest \n  {\n  }\n"},     {"MSetTest", "  MSetTest \n  {\n  }\n"},
    {"UMSetTest", "  UMSetTest \n  {\n  }\n"},
  };
  const Meta::Data& record = Meta::TypeOf<TestComp>();
  ASSERT_EQ(record.GetMembers().size(), entries.size());
  std::string expected = "TestComp \n{\n";
  for (const auto& member : record.GetMembers())
    expected += entries.at(member.first);
  expected += "}\n";

  const TestComp comp;
  EXPECT_EQ(Written([&](Util::Serializer& s) { s.WriteVariable("TestComp", comp); }), expected);
}

TEST_F(Containers, ElementsAreWrittenOnePerLineInTheContainersOrder)
{
  TestComp comp;
  comp.m_MMapTest = {{1, 3u}, {1, 2u}};
  comp.m_SetTest = {4, 3};
  const Meta::Data& record = Meta::TypeOf<TestComp>();
  EXPECT_EQ(
    Written([&](Util::Serializer& s) { record.GetMember("MMapTest")->Serialize(&comp, s); }, 1),
    "  MMapTest \n  {\n    { 1 3 },\n    { 1 2 }\n  }\n");
  EXPECT_EQ(
    Written([&](Util::Serializer& s) { record.GetMember("SetTest")->Serialize(&comp, s); }, 1),
    "  SetTest \n  {\n    3,\n    4\n  }\n");
  comp.m_SetTest = {5};
  EXPECT_EQ(
    Written([&](Util::Serializer& s) { record.GetMember("SetTest")->Serialize(&comp, s); }, 1),
    "  SetTest \n  {\n    5\n  }\n");
}

TEST_F(Containers, TestCompReadsBackEqualWithRepeatedKeys)
{
  const TestComp written = FilledTestComp();
  const std::string text =
    Written([&](Util::Serializer& s) { s.WriteVariable("TestComp", written); });

  TestComp read;
  read.m_MapTest = {{"old", 99}}; // replaced, not merged
  Util::Serializer serializer;
  serializer.OpenReadText(text);
  std::string name;
  serializer.stream >> name;
  serializer.ReadObject(read);
  ASSERT_FALSE(serializer.stream.fail()) << text;

  EXPECT_EQ(read.m_PairTest, written.m_PairTest);
  EXPECT_EQ(read.m_MapTest, written.m_MapTest);
  EXPECT_EQ(read.m_UMapTest, written.m_UMapTest);
  EXPECT_EQ(read.m_MMapTest, written.m_MMapTest);
  EXPECT_EQ(read.m_MMapTest.count(1), 2u);
  EXPECT_EQ(read.m_UMMapTest, written.m_UMMapTest);
  EXPECT_EQ(read.m_SetTest, written.m_SetTest);
  EXPECT_EQ(read.m_USetTest, written.m_USetTest);
  EXPECT_EQ(read.m_MSetTest, written.m_MSetTest);
  EXPECT_EQ(read.m_MSetTest.count("a"), 2u);
  EXPECT_EQ(read.m_UMSetTest, written.m_UMSetTest);
  EXPECT_TRUE(read.Compare(written));
  for (const auto& member : Meta::TypeOf<TestComp>().GetMembers())
    EXPECT_TRUE(member.second->Compare(&read, const_cast<TestComp*>(&written))) << member.first;
}

TEST_F(Containers, CompareAndCopyFollowTheContainersEquality)
{
  const Meta::Data& record = Meta::TypeOf<TestComp>();
  TestComp a;
  TestComp b;
  a.m_USetTest = {1.0, 2.0, 3.0};
  b.m_USetTest = {3.0, 1.0, 2.0};
  EXPECT_TRUE(record.GetMember("USetTest")->Compare(&a, &b));
  b.m_UMSetTest = {'q'};
  EXPECT_FALSE(record.GetMember("UMSetTest")->Compare(&a, &b));
  record.GetMember("UMSetTest")->SetFromOther(&a, &b);
  EXPECT_EQ(a.m_UMSetTest, b.m_UMSetTest);

  // Every digit survives the text form: the value reads back exactly.
  a.m_UMapTest = {{"v", 0.1234567}};
  const std::string text =
    Written([&](Util::Serializer& s) { s.WriteVariable("UMapTest", a.m_UMapTest); });
  Util::Serializer serializer;
  serializer.OpenReadText(text);
  std::string name;
  serializer.stream >> name;
  record.GetMember("UMapTest")->Deserialize(&b, serializer);
  EXPECT_TRUE(record.GetMember("UMapTest")->Compare(&a, &b));
  EXPECT_EQ(b.m_UMapTest.at("v"), 0.1234567);
}

TEST_F(Containers, ContainerRecordsAreNamelessBuiltInsFilledOnFirstUse)
{
  using UMap = std::unordered_map<std::string, double>;
  const Meta::Data& record = Meta::TypeOf<UMap>();
  EXPECT_EQ(record.GetName(), "");
  EXPECT_TRUE(record.IsBuiltin());
  EXPECT_FALSE(record.IsEnum());
  EXPECT_EQ(record.GetSize(), sizeof(UMap));
  ASSERT_NE(record.GetClassInfo(), nullptr);

  UMap source;
  for (int i = 0; i < 1000; ++i)
    source[std::to_string(i)] = i * 0.5;
  auto* copy = static_cast<UMap*>(record.GetClassInfo()->NewCopy(&source));
  EXPECT_EQ(*copy, source);
  (*copy)["0"] = 42;
  EXPECT_EQ(source["0"], 0.0);
  record.GetClassInfo()->Delete(copy);
  record.GetClassInfo()->Delete(nullptr);
}

TEST_F(Containers, GameObjectsReachTheirTestCompByProperty)
{
  const Meta::Property* property = Meta::TypeOf<GameObject>().GetProperty("TestComp");
  ASSERT_NE(property, nullptr);
  EXPECT_FALSE(property->HasSetter());
  EXPECT_TRUE(property->IsExposed());

  GameObject object;
  const Any none = property->Get(&object);
  EXPECT_EQ(none.GetType(), &Meta::TypeOf<TestComp>());
  EXPECT_EQ(none.GetValue(), nullptr);

  auto* comp =
    static_cast<TestComp*>(object.AddComponentUninitialized(std::make_unique<TestComp>()));
  comp->m_PairTest.second = "held";
  const Any held = property->Get(&object);
  ASSERT_NE(held.GetValue(), nullptr);
  EXPECT_EQ(held.Get<TestComp>().m_PairTest.second, "held");

  // The registry makes TestComp by name, and a clone copies every field.
  std::unique_ptr<Component> made = Component::Create("TestComp");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTypeName(), "TestComp");
  const TestComp filled = FilledTestComp();
  std::unique_ptr<Component> clone = filled.Clone();
  EXPECT_TRUE(static_cast<TestComp&>(*clone).Compare(filled));
}
