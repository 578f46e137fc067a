// Values that the text format once wrote in a form it could not read back:
// strings holding backslashes, "n" after a backslash, line breaks, quotes and
// carriage returns, and character values that are blanks, braces or commas.
// Files written before the escapes keep reading as they did.
#include "SerializerTestSupport.h"

#include "components/TestComp.h"

#include <utility>

using namespace SerializerTest;

namespace
{
class Escapes : public testing::Test
{
protected:
  void SetUp() override { RegisterTestTypes(); }
};

std::string ReadString(const std::string& text)
{
  Util::Serializer serializer;
  serializer.OpenReadText(text);
  std::string read;
  serializer.ReadStringHelper(read);
  return read;
}

std::string WriteString(const std::string& value)
{
  return Written([&](Util::Serializer& s) { s.WriteString(value); });
}

TestComp ReadTestComp(const std::string& text)
{
  ReportCapture capture;
  Util::Serializer serializer;
  serializer.OpenReadText(text, "testcomp.txt");
  TestComp comp;
  serializer.ReadObject(comp);
  capture.Take();
  return comp;
}

std::string WriteTestComp(const TestComp& comp)
{
  return Written([&](Util::Serializer& s) { s.WriteVariable("TestComp", comp); });
}
}

TEST_F(Escapes, EveryStringReadsBackExactly)
{
  const std::string values[] = {
    "Archetypes\\Props\\nightlight.txt",
    "\\n",
    "\\\\n",
    "\\\n",
    "n\\",
    "two\nlines\n",
    "windows\r\nline end",
    "\r\n",
    "\r",
    "ends with CR\r",
    "\"\\n\"",
    "\\\"",
    "\\\\\\",
    "C:\\new\\table",
    std::string("nul\0byte", 8),
  };
  for (const std::string& value : values)
  {
    const std::string text = WriteString(value);
    EXPECT_EQ(ReadString(text + " rest"), value) << text;
    // Written strings stay on their line.
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
  // The sample path keeps its single backslashes; only the one before "n"
  // is doubled.
  EXPECT_EQ(WriteString("Archetypes\\Props\\nightlight.txt"),
            "\"Archetypes\\Props\\\\nightlight.txt\"");
}

TEST_F(Escapes, FilesWrittenWithoutEscapesReadAsBefore)
{
  const std::pair<const char*, std::string> cases[] = {
    {"\"Models\\Tree.bin\"", "Models\\Tree.bin"},
    {"\"a\\\\b\"", "a\\\\b"},
    {"\"one\\ntwo\"", "one\ntwo"},
    {"\"real\nbreak\"", "real\nbreak"},
    {"\"crlf\r\nbreak\"", "crlf\nbreak"},
    {"\"..\\Data\\\\\"", "..\\Data\\"},
    {"\"say \\\"hi\\\"\"", "say \"hi\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadString(c.first), c.second) << c.first;
}

TEST_F(Escapes, AStringSurvivesTwoRewritesOfAComponent)
{
  // Reproducer: the hierarchy child path once came back with a line break
  // after one rewrite.
  TestComp comp;
  comp.m_PairTest = {3, "Archetypes\\Props\\nightlight.txt"};
  comp.m_MSetTest = {"line\none", "quote \" and \\", "cr\r\n"};
  const std::string first = WriteTestComp(comp);
  const TestComp read = ReadTestComp(first);
  EXPECT_EQ(read.m_PairTest, comp.m_PairTest);
  EXPECT_EQ(read.m_MSetTest, comp.m_MSetTest);
  EXPECT_EQ(WriteTestComp(read), first);
}

TEST_F(Escapes, EveryCharacterValueReadsBack)
{
  TestComp comp;
  for (int c = 0; c < 256; ++c)
  {
    comp.m_UMSetTest.insert(static_cast<unsigned char>(c));
    comp.m_UMMapTest.emplace(static_cast<float>(c), static_cast<char>(c));
  }
  comp.m_PairTest = {5, "after the characters"};
  const std::string first = WriteTestComp(comp);
  const TestComp read = ReadTestComp(first);
  EXPECT_EQ(read.m_UMSetTest, comp.m_UMSetTest);
  EXPECT_EQ(read.m_UMMapTest, comp.m_UMMapTest);
  EXPECT_EQ(read.m_PairTest, comp.m_PairTest);
  EXPECT_EQ(WriteTestComp(read), first);
}

TEST_F(Escapes, CharacterFormsOldAndNew)
{
  struct Case
  {
    const char* text;
    std::unordered_multiset<unsigned char> expected;
  };
  const Case cases[] = {
    // Escaped forms.
    {"{ \\x20, \\x7D, \\x2C, \\x5C, \\x0a }", {' ', '}', ',', '\\', '\n'}},
    // Bare forms written before the escapes.
    {"{\n  a,\n  }\n}", {'a', '}'}},
    {"{\n  ,,\n  \\\n}", {',', '\\'}},
    {"{ \\, x }", {'\\', 'x'}},
    {"{ \\x, \\xg }", {'\\', '\\'}},
  };
  for (const Case& c : cases)
  {
    ReportCapture capture;
    Util::Serializer serializer;
    serializer.OpenReadText(c.text);
    std::unordered_multiset<unsigned char> read;
    Util::ValueText<std::unordered_multiset<unsigned char>>::Read(serializer, read);
    capture.Take();
    EXPECT_EQ(read, c.expected) << c.text;
  }
  // Only the characters a bare form cannot carry are escaped.
  EXPECT_EQ(Written([](Util::Serializer& s) { s.WriteVariable("C", 'q'); }), "C q\n");
  EXPECT_EQ(Written([](Util::Serializer& s) { s.WriteVariable("C", ' '); }), "C \\x20\n");
  EXPECT_EQ(Written([](Util::Serializer& s) { s.WriteVariable("C", '}'); }), "C \\x7D\n");
}

TEST_F(Escapes, ATrailingCommaBeforeTheBraceNoLongerSwallowsTheNextMembers)
{
  // Reproducer: the set took the closing brace for an element and its
  // separator scan ate the pair; the rewrite then lost every member after it.
  const TestComp read = ReadTestComp("TestComp { UMSetTest { a, } PairTest { 2 \"kept\" } }");
  EXPECT_EQ(read.m_UMSetTest, (std::unordered_multiset<unsigned char>{'a'}));
  EXPECT_EQ(read.m_PairTest, (std::pair<int, std::string>{2, "kept"}));
  const std::string first = WriteTestComp(read);
  const TestComp again = ReadTestComp(first);
  EXPECT_EQ(again.m_UMSetTest, read.m_UMSetTest);
  EXPECT_EQ(again.m_PairTest, read.m_PairTest);
  EXPECT_EQ(WriteTestComp(again), first);
}

TEST_F(Escapes, UnorderedContainersWriteTheSameTextWhateverTheirOrder)
{
  TestComp forward;
  TestComp backward;
  for (int i = 0; i < 40; ++i)
  {
    forward.m_USetTest.insert(i * 0.5);
    backward.m_USetTest.insert((39 - i) * 0.5);
    forward.m_UMapTest.emplace("k" + std::to_string(i), i);
    backward.m_UMapTest.emplace("k" + std::to_string(39 - i), 39 - i);
  }
  EXPECT_EQ(WriteTestComp(forward), WriteTestComp(backward));
}
