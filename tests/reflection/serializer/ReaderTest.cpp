// The reader of the text format: its scanning operations and the object reader.
#include "SerializerTestSupport.h"

#include "core/Files.h"
#include "reflection/BraceScan.h"
#include "support/MemoryInUse.h"

#include <string>

using namespace SerializerTest;

namespace
{
class Reader : public testing::Test
{
protected:
  void SetUp() override
  {
    RegisterTestTypes();
    Util::SetRemoveFileErrors(false);
  }
  void TearDown() override { Util::SetRemoveFileErrors(false); }

  // Reads the text into a fresh mover and returns it.
  Mover Read(const std::string& text, const std::string& name = "mover.txt")
  {
    Mover mover;
    Util::Serializer serializer;
    serializer.OpenReadText(text, name);
    serializer.ReadObject(mover);
    m_Failed = serializer.stream.fail();
    m_Rest = Rest(serializer);
    return mover;
  }
  static std::string Rest(Util::Serializer& serializer)
  {
    std::string rest;
    char c;
    while (serializer.stream.get(c))
      rest += c;
    return rest;
  }

  std::string m_Rest;
  bool m_Failed = false;
};
}

TEST_F(Reader, ReadUntilSkipsCommentsAndReportsTheEnd)
{
  struct Case
  {
    const char* text;
    bool found;
    const char* rest;
  };
  const Case cases[] = {
    {"abc{def", true, "def"},       {"// a { in a comment\n{x", true, "x"},
    {"a/b{c", true, "c"},           {"// only a comment { without line end", false, ""},
    {"no brace at all", false, ""},
  };
  for (const Case& c : cases)
  {
    Util::Serializer serializer;
    serializer.OpenReadText(c.text);
    EXPECT_EQ(serializer.ReadUntil('{'), c.found) << c.text;
    if (c.found)
    {
      EXPECT_EQ(Rest(serializer), c.rest) << c.text;
    }
  }
}

TEST_F(Reader, SkipValuePassesEveryWrittenForm)
{
  const char* values[] = {
    "{ 1 2 3 }",
    "\n{\n  { 1 2 },\n  { 3 4 }\n}",
    "\"a string with { and }\"",
    "\"an escaped \\\" quote\"",
    "word",
    "\r\n  true",
  };
  for (const char* value : values)
  {
    Util::Serializer serializer;
    serializer.OpenReadText(std::string(value) + " next");
    serializer.SkipValue();
    std::string word;
    serializer.stream >> word;
    EXPECT_EQ(word, "next") << value;
  }
}

TEST_F(Reader, SeekTextLeavesTheRestOfTheWord)
{
  Util::Serializer serializer;
  serializer.OpenReadText("one two abc{def three");
  EXPECT_TRUE(serializer.SeekText("{"));
  std::string word;
  serializer.stream >> word;
  EXPECT_EQ(word, "def");

  // A word that ends the text counts as not found; so does no word at all.
  Util::Serializer atEnd;
  atEnd.OpenReadText("one --[[!");
  EXPECT_FALSE(atEnd.SeekText("--[[!"));
  Util::Serializer missing;
  missing.OpenReadText("one two\n");
  EXPECT_FALSE(missing.SeekText("{"));
}

TEST_F(Reader, StringsReadBackWhateverTheyHold)
{
  const std::string values[] = {
    "plain",
    "",
    "say \"hi\" now",
    "\"",
    "Models\\Tree.bin",
    "..\\Data\\",
    "ends with two \\\\",
    "quote after backslash \\\"",
    "line\nbreak",
    "tab\tand blank ",
  };
  for (const std::string& value : values)
  {
    const std::string text = Written([&](Util::Serializer& s) { s.WriteString(value); });
    Util::Serializer serializer;
    serializer.OpenReadText(text + " after");
    std::string read;
    serializer.ReadStringHelper(read);
    EXPECT_EQ(read, value) << text;
    std::string word;
    serializer.stream >> word;
    EXPECT_EQ(word, "after") << text;
  }
  // A double quote is written escaped; other backslashes as they are.
  EXPECT_EQ(Written([](Util::Serializer& s) { s.WriteString("say \"hi\""); }),
            "\"say \\\"hi\\\"\"");
  EXPECT_EQ(Written([](Util::Serializer& s) { s.WriteString("Models\\Tree.bin"); }),
            "\"Models\\Tree.bin\"");
}

// The characters before a string's opening quote are dropped and reported
// once, at the first of them: one missing quote is one report, however long
// the word before it; each string that misses its quote is reported.
TEST_F(Reader, StringReaderReportsCharactersBeforeTheQuoteOncePerString)
{
  ReportCapture capture;
  Util::Serializer serializer;
  serializer.OpenReadText("  abcdef\"text\" \\n", "strings.txt");
  std::string read;
  serializer.ReadStringHelper(read);
  std::string log = capture.Take();
  EXPECT_EQ(read, "text");
  EXPECT_EQ(Count(log, "Missed \" (quotation) at beginning of string.\nFile: strings.txt"), 1u)
    << log;

  ReportCapture twoStrings;
  serializer.OpenReadText("one\"1\"\n two\"2\"", "strings.txt");
  serializer.ReadStringHelper(read);
  EXPECT_EQ(read, "1");
  serializer.ReadStringHelper(read);
  EXPECT_EQ(read, "2");
  log = twoStrings.Take();
  EXPECT_EQ(Count(log, "Missed \" (quotation) at beginning of string.\nFile: strings.txt\nLine: 1"),
            1u)
    << log;
  EXPECT_EQ(Count(log, "Missed \" (quotation) at beginning of string.\nFile: strings.txt\nLine: 2"),
            1u)
    << log;

  // A backslash and "n" stand for a line break.
  serializer.OpenReadText("\"one\\ntwo\"");
  serializer.ReadStringHelper(read);
  EXPECT_EQ(read, "one\ntwo");
}

TEST_F(Reader, EntriesInAnyOrderRepeatedOrMissing)
{
  const Mover mover = Read("{\n  Count 3\n  Speed 2\n  Speed 4.5\n  Name \"walker\"\n}\nrest");
  EXPECT_EQ(mover.m_Count, 3);
  EXPECT_EQ(mover.m_Speed, 4.5f);
  EXPECT_EQ(mover.m_Name, "walker");
  EXPECT_TRUE(mover.m_Active);
  EXPECT_EQ(mover.m_Id, 0u);
  EXPECT_FALSE(m_Failed);
}

TEST_F(Reader, EveryKindReadsItsWrittenForm)
{
  Mover written;
  written.m_Speed = 0.25f;
  written.m_Count = -7;
  written.m_Id = 4000000000u;
  written.m_Active = false;
  written.m_Name = "a \"quoted\" name";
  written.m_Mode = Mode::Fly;
  written.m_Direction = Math::Vector3D(1, 2, 3);
  written.m_Tint = Math::Color(255u, 128u, 0u, 255u);
  written.m_Turn = Math::Quaternion::CreateFromEuler(10, 20, 30);
  written.m_Surface.m_Friction = 0.75f;
  written.m_Ids = {3, 4};
  written.m_Tags = {"x", "y z"};
  written.m_Layers = {Surface{0.1f}, Surface{0.2f}};

  const std::string text = Written(
    [&](Util::Serializer& s) { s.WriteVariable("Mover", static_cast<const Mover&>(written)); });
  const Mover read = Read(text);
  EXPECT_FALSE(m_Failed) << text;
  for (const auto& entry : Meta::TypeOf<Mover>().GetMembers())
    EXPECT_TRUE(entry.second->Compare(const_cast<Mover*>(&read), &written)) << entry.first << "\n"
                                                                            << text;
}

TEST_F(Reader, CommentsAreDropped)
{
  const Mover mover = Read("// a file comment { 9 }\n{\n  // Speed 9\n  Count 2 // trailing\n"
                           "  Speed//glued 7\n  Active false\n}\n");
  EXPECT_EQ(mover.m_Count, 2);
  EXPECT_EQ(mover.m_Speed, 1.0f);
  EXPECT_FALSE(mover.m_Active);
  EXPECT_FALSE(m_Failed);
}

TEST_F(Reader, UnknownNamesAreSkippedAndReportedUnlessFileErrorsAreRemoved)
{
  const std::string text = "{\n  Bogus { 1 2 3 }\n  Unknown \"s t\"\n  Count 5\n}\n";
  {
    ReportCapture capture;
    const Mover mover = Read(text);
    const std::string log = capture.Take();
    EXPECT_EQ(mover.m_Count, 5);
    EXPECT_EQ(Count(log, "Mover does not have a member named Bogus"), 1u) << log;
    EXPECT_EQ(Count(log, "Mover does not have a member named Unknown"), 1u) << log;
  }
  {
    // Thousands of unknown names: the first ten by name and line, the rest
    // one counted text, so that the log stays readable.
    std::string many = "{\n";
    for (int i = 0; i < 2000; ++i)
      many += "  Bogus" + std::to_string(i) + " 1\n";
    many += "  Count 6\n}\n";
    ReportCapture capture;
    setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 1);
    const Mover mover = Read(many);
    const std::string log = capture.Take();
    EXPECT_EQ(mover.m_Count, 6);
    EXPECT_EQ(Count(log, "Mover does not have a member named Bogus"), 10u);
    EXPECT_NE(log.find("Mover does not have a member named Bogus9\nFile: "), std::string::npos);
    EXPECT_EQ(Count(log, "More names that Mover does not have as members, after the first one at "
                         "line 2\n"),
              4u)
      << "written at its 1st, 10th, 100th and 1000th time";
    EXPECT_LT(log.size(), 4000u);
  }
  {
    Util::SetRemoveFileErrors(true);
    ReportCapture capture;
    const Mover mover = Read(text);
    const std::string log = capture.Take();
    EXPECT_EQ(mover.m_Count, 5);
    EXPECT_EQ(log.find("does not have a member"), std::string::npos) << log;
  }
}

TEST_F(Reader, AFailedValueEndsTheObjectWithAReport)
{
  ReportCapture capture;
  const Mover mover = Read("{\n  Count 4\n  Active 1\n  Speed 3\n}\n", "bad.txt");
  const std::string log = capture.Take();
  EXPECT_EQ(mover.m_Count, 4);
  EXPECT_EQ(mover.m_Speed, 1.0f);
  EXPECT_NE(log.find("Failed to read member.  Make sure to define all members for the member.\n"
                     "Member:  Active\nFile: bad.txt\nLine: 3\n"),
            std::string::npos)
    << log;

  // Wherever the value stands, the report names the file and the line where
  // the reading stopped: in a nested object, in an object of a list, at the
  // end of the text.
  const struct
  {
    const char* text;
    const char* member;
    const char* line;
  } cases[] = {
    {"{\n  Surface\n  {\n    Friction x\n  }\n}\n", "Friction", "4"},
    {"{\n  Layers\n  {\n    {\n      Friction 1\n    },\n    {\n      Friction y\n    }\n  }\n}\n",
     "Friction", "8"},
    {"{\n  Count 1\n  Direction { 1 2", "Direction", "3"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    const std::string name = std::string("bad-") + c.line + ".txt";
    ReportCapture each;
    Read(c.text, name);
    const std::string report = each.Take();
    EXPECT_NE(report.find("Failed to read member.  Make sure to define all members for the "
                          "member.\nMember:  " +
                          std::string(c.member) + "\nFile: " + name + "\nLine: " + c.line + "\n"),
              std::string::npos)
      << report;
  }
}

TEST_F(Reader, TheCommaAfterAClosingBraceIsLeftForTheList)
{
  Read("{ Count 1 }, 2");
  EXPECT_EQ(m_Rest, ", 2");
  Read("{ Count 1 }} x");
  EXPECT_EQ(m_Rest, "} x");
  const Mover empty = Read("{}");
  EXPECT_EQ(empty.m_Count, 0);
}

// Every reader stops at the end of the text: inside lists, maps, strings,
// comments and objects.  A stop inside an entry's value is reported as a
// failed member.
TEST_F(Reader, TheEndOfTheTextStopsEveryReader)
{
  const char* truncated[] = {
    "{\n  Ids \n  {\n    1,\n    2",
    "{\n  Ids { 1, ",
    "{\n  Ids { 1, x }\n  Count 3\n}",
    "{\n  Tags { \"a\", \"b",
    "{\n  Layers { { Friction 1 },",
    "{\n  Direction { 1 2",
    "{\n  Name \"never closed",
    "{\n  Count 1\n  // a comment to the end",
    "{\n  Count 1",
    "{",
    "",
  };
  for (const char* text : truncated)
  {
    ReportCapture capture;
    const Mover mover = Read(text, "cut.txt");
    const std::string log = capture.Take();
    EXPECT_TRUE(m_Failed || m_Rest.empty()) << text;
    const std::string value(text);
    if (value.find("Ids") != std::string::npos || value.find("Name") != std::string::npos)
    {
      EXPECT_NE(log.find("Failed to read member."), std::string::npos) << text << "\n" << log;
    }
  }
  // A map inside a test component ends the same way.
  Util::Serializer serializer;
  serializer.OpenReadText("{\n  { \"a\" 1 },\n  { \"b\"");
  std::map<std::string, int> map;
  Util::ReadTreeHelper(serializer, map);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_TRUE(serializer.stream.fail());
}

TEST_F(Reader, ACarriageReturnLineFeedCopyReadsTheSame)
{
  Mover written;
  written.m_Speed = 3.5f;
  written.m_Name = "two\nlines";
  written.m_Mode = Mode::Run;
  written.m_Active = false;
  written.m_Direction = Math::Vector3D(4, 5, 6);
  written.m_Ids = {7, 8, 9};
  written.m_Tags = {"p", "q"};
  written.m_Layers = {Surface{0.3f}};
  const std::string text = Written(
    [&](Util::Serializer& s) { s.WriteVariable("Mover", static_cast<const Mover&>(written)); });
  std::string crlf;
  for (const char c : text)
  {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }

  // From memory (the readers take CR as white space) and from a file.
  const Mover fromText = Read(crlf);
  EXPECT_FALSE(m_Failed);
  const std::string path = TempPath("crlf.txt");
  WriteFileBytes(path, crlf);
  Mover fromFile;
  {
    Util::Serializer serializer;
    ASSERT_TRUE(serializer.OpenRead(path));
    serializer.ReadObject(fromFile);
    EXPECT_FALSE(serializer.stream.fail());
  }
  std::remove(path.c_str());
  for (const Mover* read : {&fromText, static_cast<const Mover*>(&fromFile)})
    for (const auto& entry : Meta::TypeOf<Mover>().GetMembers())
      EXPECT_TRUE(entry.second->Compare(const_cast<Mover*>(read), &written)) << entry.first;
}

// Reproducer: a file that an editor saved with a UTF-8 byte-order mark read
// its first word with the invisible mark in front ("This component does
// not exist: \ufeffTransform").  The mark is no part of the file's text, and a
// file written from one that had it carries none.
TEST_F(Reader, AFileWithAByteOrderMarkReadsAsWithoutIt)
{
  const std::string mark = "\xEF\xBB\xBF";
  const std::string path = TempPath("marked.txt");
  WriteFileBytes(path, mark + "Mover\r\n{\r\n  Count 4\r\n  Name \"n\"\r\n}\r\n");
  ReportCapture capture;
  Mover mover;
  {
    Util::Serializer serializer;
    ASSERT_TRUE(serializer.OpenRead(path));
    std::string word;
    EXPECT_TRUE(serializer.ReadWord(word));
    EXPECT_EQ(word, "Mover");
    serializer.ReadObject(mover);
    EXPECT_TRUE(serializer.ReadToEnd());
    EXPECT_EQ(serializer.ReadErrors(), 0u);
  }
  EXPECT_EQ(mover.m_Count, 4);
  EXPECT_EQ(mover.m_Name, "n");

  // The one writer that writes a file's text again: appending.
  WriteFileBytes(path, mark + "Count 3\n");
  Util::Serializer appender;
  ASSERT_TRUE(appender.OpenAppend(path));
  EXPECT_TRUE(appender.Close());
  EXPECT_EQ(ReadFileBytes(path), "Count 3\n");
  std::remove(path.c_str());
  EXPECT_EQ(capture.Take().find("[ERROR]"), std::string::npos);
}

TEST_F(Reader, AFileThatCannotBeOpenedReadsNothing)
{
  Util::Serializer serializer;
  EXPECT_FALSE(serializer.OpenRead(TempPath("does-not-exist.txt")));
  EXPECT_TRUE(serializer.stream.fail());
  Mover mover;
  serializer.ReadObject(mover);
  EXPECT_EQ(mover.m_Speed, 1.0f);
}

// Every report of the object reader names the file and the line, and counts
// as a read error that the caller can act on.
TEST_F(Reader, ReportsNameTheFileAndTheLineAndAreCounted)
{
  const struct
  {
    const char* text;
    const char* report;
  } cases[] = {
    {"{\n  Count 1\n\n  Bogus 2\n}\n",
     "[ERROR] Mover does not have a member named Bogus\nFile: where.txt\nLine: 4\n"},
    {"{\n  Count 1\n  Active maybe\n}\n", "Member:  Active\nFile: where.txt\nLine: 3\n"},
    {"{\n  Name x\"a\"\n}\n",
     "Missed \" (quotation) at beginning of string.\nFile: where.txt\nLine: 2\n"},
  };
  for (const auto& c : cases)
  {
    ReportCapture capture;
    Mover mover;
    Util::Serializer serializer;
    serializer.OpenReadText(c.text, "where.txt");
    serializer.ReadObject(mover);
    const std::string log = capture.Take();
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
    EXPECT_GT(serializer.ReadErrors(), 0u) << c.text;
  }
  Util::Serializer clean;
  clean.OpenReadText("{\n  Count 1\n}\n", "clean.txt");
  Mover mover;
  clean.ReadObject(mover);
  EXPECT_EQ(clean.ReadErrors(), 0u);
}

namespace
{
// An enumeration reached through a getter and a setter, as components hold
// most of theirs.
struct Gate
{
  Mode GetMode() const { return m_Mode; }
  void SetMode(const Mode& mode) { m_Mode = mode; }
  bool IsOpen() const { return true; }
  Mode m_Mode = Mode::Fly;
};

const Meta::Data& GateRecord()
{
  Meta::Data& record = Meta::TypeOf<Gate>();
  if (!record.GetClassInfo())
  {
    record.Init("Gate", sizeof(Gate), Meta::DerivedClassInfo<Gate>::Instance(), false, false);
    record
      .AddProperty(Meta::Property_class<Gate, Mode, const Mode&>::Create("Mode", &Gate::GetMode,
                                                                         &Gate::SetMode))
      .SetSerialize();
    record.AddProperty(Meta::Property_get_class<Gate, bool>::Create("Open", &Gate::IsOpen));
  }
  return record;
}
}

// Reproducer: a misspelt enumeration value in a data file was a FATAL report
// naming neither file nor line, which ended every start under the default
// answer (and became the value 0 under Ignore).  It is an error naming the
// file, the line, the enumeration and the word; the entry keeps its value
// and the rest of the block is read.
TEST_F(Reader, AWordThatNamesNoValueOfItsEnumerationIsAnErrorAndTheEntryKeepsItsValue)
{
  const char* words[] = {"MoverMode::Flyy", "Mode::Run", "Run", "MoverMode::run"};
  for (const char* word : words)
  {
    SCOPED_TRACE(word);
    const std::string text = std::string("{\n  Count 1\n  Mode ") + word + "\n  Speed 3\n}\n";
    const std::string report = std::string("[ERROR] Enum can not be found!\nEnum Type: MoverMode\n"
                                           "Name: ") +
                               word + "\nThe entry keeps its value.\nFile: where.txt\nLine: 3\n";
    ReportCapture capture;
    Mover mover;
    mover.m_Mode = Mode::Fly;
    Gate gate;
    Util::Serializer serializer;
    serializer.OpenReadText(text, "where.txt");
    serializer.ReadObject(mover);
    EXPECT_EQ(serializer.ReadErrors(), 1u);
    EXPECT_FALSE(serializer.stream.fail());
    serializer.OpenReadText(text, "where.txt");
    serializer.ReadObject(&gate, GateRecord());
    const std::string log = capture.Take();

    EXPECT_EQ(mover.m_Mode, Mode::Fly);
    EXPECT_EQ(mover.m_Count, 1);
    EXPECT_EQ(mover.m_Speed, 3.0f);
    EXPECT_EQ(gate.m_Mode, Mode::Fly);
    EXPECT_EQ(Count(log, report), 2u) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
  }

  // A known value is still read, through a member and through a property.
  Mover mover;
  Gate gate;
  Util::Serializer serializer;
  serializer.OpenReadText("{\n  Mode MoverMode::Run\n}\n");
  serializer.ReadObject(mover);
  serializer.OpenReadText("{\n  Mode MoverMode::Walk\n}\n");
  serializer.ReadObject(&gate, GateRecord());
  EXPECT_EQ(mover.m_Mode, Mode::Run);
  EXPECT_EQ(gate.m_Mode, Mode::Walk);
  EXPECT_EQ(serializer.ReadErrors(), 0u);
}

// Reproducer: a line naming a property that can only be read was a FATAL
// report naming neither file nor line.  It is passed over with an error
// that names them, and the rest of the block is read.
TEST_F(Reader, AReadOnlyPropertyInATextIsAnErrorAndPassedOver)
{
  ReportCapture capture;
  Gate gate;
  Util::Serializer serializer;
  serializer.OpenReadText("{\n  Open { false }\n  Mode MoverMode::Run\n}\n", "where.txt");
  serializer.ReadObject(&gate, GateRecord());
  const std::string log = capture.Take();
  EXPECT_NE(log.find("[ERROR] This property is readonly! \nProperty: Open\nClass: Gate\nThe entry "
                     "is passed over.\nFile: where.txt\nLine: 2\n"),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
  EXPECT_EQ(gate.m_Mode, Mode::Run);
  EXPECT_EQ(serializer.ReadErrors(), 1u);
}

// A value with no name in its enumeration (a number a script stored) was a
// FATAL report when written.  It is an error, and the number takes the
// name's place, so that the entry keeps its line and reads back as a value
// that names nothing, keeping the reader's value.
TEST_F(Reader, AnEnumerationValueWithoutANameIsWrittenAsItsNumber)
{
  ReportCapture capture;
  Mover mover;
  mover.m_Mode = static_cast<Mode>(99);
  Util::Serializer writer;
  writer.OpenWriteText("out.txt");
  writer.WriteNestedObject(mover);
  const std::string text = writer.GetText();
  EXPECT_NE(text.find("\n  Mode 99\n"), std::string::npos) << text;

  Mover read;
  read.m_Mode = Mode::Walk;
  Util::Serializer reader;
  reader.OpenReadText(text, "out.txt");
  reader.ReadObject(read);
  const std::string log = capture.Take();
  EXPECT_NE(log.find("[ERROR] Enum can not be found!\nEnum Type: MoverMode\nValue: 99\n"),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
  EXPECT_EQ(read.m_Mode, Mode::Walk);
  EXPECT_EQ(read.m_Speed, mover.m_Speed);
}

// The readers cannot always tell a text that ends inside a block (a file cut
// short) from a whole one; the brace scan can, strings and comments aside.
TEST_F(Reader, TheLineOfTheOutermostBlockATextLeavesOpenIsFound)
{
  const struct
  {
    const char* text;
    std::size_t line;
  } cases[] = {
    {"", 0},
    {"A\n{\n}\n", 0},
    {"A\n{\n  B { 1 2\n", 2},
    {"A\n{\n}\nB\n{\n  C\n  {\n", 5},
    {"A\n{\n  Name \"}\"\n", 2},
    {"A\n{\n  Name \"a\\\"}\"\n}\n", 0},
    {"A\n{\n  Name \"never closed }\n", 2},
    {"A\n{\n  // }\n", 2},
    {"// {\nA\n{\n}\n", 0},
    {"}\nA\n{\n}\n", 0},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Util::BraceScan::UnclosedBlockLine(c.text), c.line) << c.text;
    Util::Serializer serializer;
    serializer.OpenReadText(c.text);
    EXPECT_EQ(serializer.UnclosedBlockLine(), c.line) << c.text;
  }
}

// The places of a block are noted for reports made after the read: the
// block's (the line of its name) and those of its entries, each at the line
// of its name, but not those of the blocks read inside their values or
// after it; an entry the block does not hold has the place noted before it,
// else the block's.
TEST_F(Reader, TheEntriesOfANotedBlockAreNotedAtTheirLines)
{
  Util::Serializer before;
  before.OpenReadText("\n{\n  Count 5\n  Name \"early\"\n}\n", "before.txt");
  Mover earlier;
  const Util::BlockPlace first = before.ReadNotedObject(&earlier, Meta::TypeOf<Mover>());
  before.Close();

  Util::Serializer serializer;
  serializer.OpenReadText("Mover\n"
                          "{\n"
                          "  Speed 2\n"
                          "  // Count 9\n"
                          "  Surface\n"
                          "  {\n"
                          "    Friction 0.1\n"
                          "  }\n"
                          "  Nothing 1\n"
                          "  Layers { { Friction 1 } }\n"
                          "  Speed 3\n"
                          "}\n"
                          "{\n"
                          "  Name \"later\"\n"
                          "}\n",
                          "mover.txt");
  Mover mover;
  ReportCapture capture;
  std::string name;
  serializer.ReadWord(name);
  const Util::BlockPlace noted = serializer.ReadNotedObject(&mover, Meta::TypeOf<Mover>(), first);
  serializer.ReadObject(mover);
  EXPECT_EQ(mover.m_Name, "later");

  const struct
  {
    const char* entry;
    const char* file;
    std::size_t line;
  } cases[] = {
    {"", "mover.txt", 1},
    // An entry written twice: the line of the value that stands.
    {"Speed", "mover.txt", 11},
    {"Surface", "mover.txt", 5},
    {"Layers", "mover.txt", 10},
    // Not noted: a comment, a name of no entry, an entry of a block inside
    // a value, and one of a block read after it.
    {"Nothing", "mover.txt", 1},
    {"Friction", "mover.txt", 1},
    // The place before.
    {"Count", "before.txt", 3},
    {"Name", "before.txt", 4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.entry);
    const Util::FilePlace place = *c.entry ? noted.Entry(c.entry) : noted.Block();
    EXPECT_EQ(place.File(), c.file);
    EXPECT_EQ(place.Line(), c.line);
  }
  EXPECT_EQ(Util::PlaceText(noted.Entry("Speed")), "\nFile: mover.txt\nLine: 11");
  EXPECT_EQ(Util::PlaceText(Util::BlockPlace().Entry("Speed")), "");

  // Every place taken from one text shares its name.
  const Util::FilePlace here = serializer.Place();
  EXPECT_EQ(here.Line(), 15u);
  EXPECT_EQ(&serializer.PlaceAt(3).File(), &here.File());
  EXPECT_EQ(&noted.Block().File(), &here.File());

  // A place noted outside a noted block has its line once the text closes;
  // the text as a whole has none.
  const Util::BlockPlace last = serializer.NotePlace();
  const Util::BlockPlace whole = serializer.NoteTextPlace();
  serializer.Close();
  EXPECT_EQ(Util::PlaceText(last.Block()), "\nFile: mover.txt\nLine: 15");
  EXPECT_EQ(Util::PlaceText(whole.Block()), "\nFile: mover.txt");
}

// Reproducer: a block noted over an earlier one of the same text (a
// component's second block in one file) made the text's places hold
// themselves, so that they were never freed.  Places are freed with the
// last place that uses them: a block refers to one before it in its own
// text within the text, and to one in another text only once that text's
// reading has ended, so that two texts read at once cannot hold each other.
TEST_F(Reader, NotedPlacesAreFreedWithTheLastPlaceThatUsesThem)
{
  const Meta::Data& type = Meta::TypeOf<Mover>();
  const auto readBoth = [&type] {
    Mover mover;
    Util::Serializer one;
    Util::Serializer two;
    one.OpenReadText("{ Count 1 }\n{ Speed 2 }\n{ Name \"x\" }\n", "one.txt");
    two.OpenReadText("{ Name \"y\" }\n{ Speed 3 }\n", "two.txt");
    const Util::BlockPlace first = one.ReadNotedObject(&mover, type);
    const Util::BlockPlace second = one.ReadNotedObject(&mover, type, first);
    // "one.txt" is still being read: its places are not kept by another's.
    const Util::BlockPlace other = two.ReadNotedObject(&mover, type, second);
    one.ReadNotedObject(&mover, type, other);
    one.Close();
    const Util::BlockPlace later = two.ReadNotedObject(&mover, type, second);
    return std::vector<Util::FilePlace>{second.Entry("Count"), other.Entry("Count"),
                                        later.Entry("Count"), later.Entry("Speed")};
  };
  const std::vector<Util::FilePlace> places = readBoth();
  const std::pair<const char*, std::size_t> expected[] = {
    {"one.txt", 1}, {"two.txt", 1}, {"one.txt", 1}, {"two.txt", 2}};
  for (std::size_t i = 0; i < places.size(); ++i)
  {
    EXPECT_EQ(places[i].File(), expected[i].first) << i;
    EXPECT_EQ(places[i].Line(), expected[i].second) << i;
  }

  const std::size_t inUse = TestSupport::BytesInUse();
  for (int i = 0; i < 1000; ++i)
    readBoth();
  EXPECT_LT(TestSupport::BytesInUse(), inUse + 16384);
}
