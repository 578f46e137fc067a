// The writer of the text format: the component difference writer, entry
// lines, nested blocks and the file it writes.
#include "SerializerTestSupport.h"

#include "editor/RandomPreset.h"

#include <cstdio>
#include <sys/stat.h>

using namespace SerializerTest;

namespace
{
// Registers the types before each test; repeated calls return at once.
class Writer : public testing::Test
{
protected:
  void SetUp() override { RegisterTestTypes(); }
};

// Passes both objects as Component, so the entries of the derived class have to be found through
// its record at run time. The text starts at depth 0.
std::string WriteDifference(const Component& object, const Component& reference,
                            const std::string& typeName, bool forceA = false, bool forceB = false)
{
  return Written(
    [&](Util::Serializer& s) { s.Write<Component>(typeName, object, reference, forceA, forceB); });
}
}

TEST_F(Writer, OnlyTheDifferingEntryIsWritten)
{
  Mover object;
  Mover reference;
  object.m_Speed = 2.5f;
  // Speed differs from the reference's 1 and is written with the object's value; the equal members
  // leave no line. The entry name drops the m_ prefix, and a space follows the type name.
  EXPECT_EQ(WriteDifference(object, reference, "Mover"), "Mover \n{\n  Speed 2.5\n}\n");
}

TEST_F(Writer, NothingAtAllWhenNothingDiffers)
{
  Mover object;
  Mover reference;
  EXPECT_EQ(WriteDifference(object, reference, "Mover"), "");
  // Either force flag writes the empty block.
  EXPECT_EQ(WriteDifference(object, reference, "Mover", true, false), "Mover \n{\n}\n");
  EXPECT_EQ(WriteDifference(object, reference, "Mover", false, true), "Mover \n{\n}\n");
}

TEST_F(Writer, TheBlockFollowsTheDepth)
{
  Mover object;
  Mover reference;
  object.m_Count = 3;
  // Calls Written directly to pass depth 1: the block is indented by two spaces and its entries by
  // four.
  const std::string text = Written(
    [&](Util::Serializer& s) { s.Write<Component>("Mover", object, reference, false, false); }, 1);
  EXPECT_EQ(text, "  Mover \n  {\n    Count 3\n  }\n");
}

TEST_F(Writer, InheritedMembersComeBeforeOwnProperties)
{
  Runner object;
  Runner reference;
  object.m_Stride = 2.0f;
  object.m_Level = 4;
  // Stride comes from the parent record Walker and Level from Runner's own property, so the
  // parent's entries are written first.
  EXPECT_EQ(WriteDifference(object, reference, "Runner"), "Runner \n{\n  Stride 2\n  Level 4\n}\n");
}

TEST_F(Writer, ARecordWithoutComponentAsBaseIsReportedAndStillWritten)
{
  Stray object;
  Stray reference;
  object.m_Weight = 3.0f;
  ReportCapture capture;
  const std::string text = WriteDifference(object, reference, "Stray");
  // Taken before the first expectation: googletest prints failures to standard output, where a
  // running capture would swallow them.
  const std::string log = capture.Take();
  EXPECT_EQ(text, "Stray \n{\n  Weight 3\n}\n");
  EXPECT_NE(log.find("The component Stray does not derive from the Component class.\n"
                     "Go add 'DERIVE(Component)' to the Meta Registeration."),
            std::string::npos)
    << log;
}

TEST_F(Writer, EntryLinesOfEachKind)
{
  struct Case
  {
    std::string written;
    std::string expected;
  };
  // Each text is produced while the table is built, and the loop below only compares. The second
  // argument of Written is the depth, two spaces a level. Colour channels are scaled to 255 and
  // cut, not rounded: 0.5 gives 127.5 and is written as 127.
  const Case cases[] = {
    {Written([](Util::Serializer& s) { s.WriteVariable("Speed", 5); }, 2), "    Speed 5\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("Ratio", 1.0f / 3.0f); }),
     "Ratio 0.33333334\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("On", true); }), "On true\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("Letter", 'x'); }), "Letter x\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("Name", std::string("a b")); }),
     "Name \"a b\"\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("Mode", Mode::Run); }),
     "Mode MoverMode::Run\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("At", Math::Vector3D(1, 2.5f, -3)); }),
     "At { 1 2.5 -3 }\n"},
    {Written(
       [](Util::Serializer& s) { s.WriteVariable("Tint", Math::Color(1.0f, 0.5f, 0.0f, 1.0f)); }),
     "Tint { 255 127 0 255 }\n"},
    {Written(
       [](Util::Serializer& s) {
         // A comma follows each element but the last, and the elements sit one level deeper than
         // the braces.
         s.WriteVariable("Ids", std::vector<int>{3, 4});
       },
       1),
     "  Ids \n  {\n    3,\n    4\n  }\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("Ids", std::vector<int>{}); }, 1),
     "  Ids \n  {\n  }\n"},
    {Written([](Util::Serializer& s) { s.WriteVariable("Surface", Surface{}); }, 1),
     "  Surface \n  {\n    Friction 0.5\n  }\n"},
    {Written([](Util::Serializer& s) {
       // List elements have no name, so the line above each element's brace holds only the
       // indentation.
       s.WriteVariable("Layers", std::vector<Surface>{Surface{0.25f}, Surface{1}});
     }),
     "Layers \n{\n  \n  {\n    Friction 0.25\n  },\n  \n  {\n    Friction 1\n  }\n}\n"},
    {Written([](Util::Serializer& s) {
       // The fields of a tuple block are written by position, without names. The inner list has no
       // name either, and its opening line continues the line of the vector before it.
       s.WriteVariable("Preset", RandomSetting<Math::Vector3D>{
                                   2, Math::Vector3D(1, 2, 3), {Math::Vector3D(4, 5, 6)}});
     }),
     "Preset\n{\n  2\n  { 1 2 3 }  \n  {\n    { 4 5 6 }\n  }\n}\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.written, c.expected);
}

TEST_F(Writer, ATupleBlockReadsBack)
{
  using Preset = RandomSetting<Math::Vector3D>;
  // Two list elements, so that reading has to get past the comma between them.
  const Preset written{
    2, Math::Vector3D(1, 2, 3), {Math::Vector3D(4, 5, 6), Math::Vector3D(7, 8, 9)}};
  const std::string text =
    Written([&](Util::Serializer& s) { s.WriteVariable("Preset", written); });
  Util::Serializer serializer;
  serializer.OpenReadText(text);
  std::string name;
  // Takes the entry name off the stream, because the value's Read begins at the block.
  serializer.stream >> name;
  // Starts with values unlike the written ones, so equality can only come from what was read.
  Preset read{0, Math::Vector3D(), {}};
  Util::ValueText<Preset>::Read(serializer, read);
  EXPECT_TRUE(Util::ValueText<Preset>::Equal(read, written)) << text;
}

TEST_F(Writer, AFileIsWrittenWholeOrNotAtAll)
{
  const std::string path = TempPath("written.txt");
  WriteFileBytes(path, "old content\n");
  {
    // No Close call in this scope: the serializer's destructor has to finish the write and replace
    // the file.
    Util::Serializer serializer;
    ASSERT_TRUE(serializer.OpenWrite(path));
    serializer.WriteVariable("Count", 3);
    // Nothing replaces the file before the serializer closes.
    EXPECT_EQ(ReadFileBytes(path), "old content\n");
  }
  EXPECT_EQ(ReadFileBytes(path), "Count 3\n");

  {
    Util::Serializer serializer;
    // Appending keeps the earlier line, and here Close is called explicitly to check its result.
    ASSERT_TRUE(serializer.OpenAppend(path));
    serializer.WriteVariable("More", 4);
    EXPECT_TRUE(serializer.Close());
  }
  EXPECT_EQ(ReadFileBytes(path), "Count 3\nMore 4\n");
  std::remove(path.c_str());

  // A folder that does not exist: the open fails and nothing is written.
  Util::Serializer serializer;
  EXPECT_FALSE(serializer.OpenWrite(TempPath("missing-folder/file.txt")));
  // Writing after the failed open must leave the stream in its failed state.
  serializer.WriteVariable("Count", 3);
  EXPECT_TRUE(serializer.stream.fail());
}

// No data file is written with a zero byte (a room file's reader takes it
// for a binary file, an archetype's Hierarchy child ended at it): the file
// stays as it was and the report names the entry that holds it by the
// blocks around it and its line.
TEST_F(Writer, NoFileIsWrittenWithAZeroByte)
{
  const std::string path = TempPath("zero.txt");
  // The length is given because a string built from the bare literal would end at the zero byte,
  // after "Gu".
  const std::string name("Gu\0ard", 6);
  Mover mover;
  mover.m_Name = "bar" + std::string(1, '\0') + "rel";
  const auto write = [&](Util::Serializer& serializer) {
    serializer.Put("\n{\n  Objects \n  {\n    Crate\n    {\n    }\n    " + name + "\n");
    // Put writes raw text and does not indent, so the depth is set by hand to match the blocks
    // opened above.
    serializer.depth = 2;
    serializer.WriteVariable("Mover", static_cast<const Mover&>(mover));
    serializer.depth = 0;
    serializer.Put("  }\n}");
  };

  WriteFileBytes(path, "old content\n");
  {
    ReportCapture capture;
    Util::Serializer serializer;
    ASSERT_TRUE(serializer.OpenWrite(path));
    write(serializer);
    EXPECT_FALSE(serializer.Close());
    EXPECT_EQ(serializer.WriteError(), std::make_error_code(std::errc::illegal_byte_sequence));
    const std::string log = capture.Take();
    // Two entries hold a zero byte, yet there is a single report, and it names the first.
    EXPECT_EQ(Count(log, "[ERROR]"), 1u) << log;
    // The name appears with a visible backslash and 0 in place of the byte itself.
    EXPECT_NE(log.find("[ERROR] The file " + path +
                       " is not saved: the entry Objects > Gu\\0ard at line 8 holds a zero "
                       "byte, which the file cannot hold (it would not read back). The file was "
                       "left as it was; change the entry and save again."),
              std::string::npos)
      << log;
  }
  EXPECT_EQ(ReadFileBytes(path), "old content\n");

  // A zero byte in a string deeper down is found in its entry.
  mover.m_Name = "mover";
  // The byte now sits in the second string of a list inside Mover, so the path must run through
  // the blocks down to Tags.
  mover.m_Tags = {"a", std::string("b\0c", 3)};
  {
    ReportCapture capture;
    Util::Serializer serializer;
    ASSERT_TRUE(serializer.OpenWrite(path));
    // These blocks are never closed; the path to the entry is still found from the ones open at
    // that point.
    serializer.Put("\n{\n  Objects \n  {\n    Guard\n    {\n");
    serializer.depth = 3;
    serializer.WriteVariable("Mover", static_cast<const Mover&>(mover));
    EXPECT_FALSE(serializer.Close());
    EXPECT_NE(capture.Take().find("the entry Objects > Guard > Mover > Tags at line "),
              std::string::npos);
  }
  EXPECT_EQ(ReadFileBytes(path), "old content\n");

  // A file of one entry, outside every block (a settings file's).
  {
    ReportCapture capture;
    Util::Serializer serializer;
    ASSERT_TRUE(serializer.OpenWrite(path));
    // Length 6 takes in the zero byte after the five letters, so a byte at the very end of a value
    // is caught too.
    serializer.WriteVariable("Child", std::string("Crate\0", 6));
    EXPECT_FALSE(serializer.Close());
    EXPECT_NE(capture.Take().find("the entry Child at line 1 holds a zero byte"),
              std::string::npos);
  }
  EXPECT_EQ(ReadFileBytes(path), "old content\n");
  std::remove(path.c_str());
}

// Rewrites never move a value: every float is written as the shortest text
// that reads back to the same float, so a second rewrite changes no byte.
TEST_F(Writer, FloatsReadBackExactlyAndASecondRewriteChangesNothing)
{
  // Input text and the text expected after one rewrite. 16777217 is 2^24 + 1, which a float cannot
  // hold, so it reads as 16777216; 0.000001 becomes 1e-06 because that is shorter. The last two
  // rows are the largest finite and the smallest normal float.
  const struct
  {
    const char* text;
    const char* written;
  } cases[] = {
    {"-3.14159274", "-3.1415927"},
    {"0.000001", "1e-06"},
    {"123456.789", "123456.79"},
    {"0.1", "0.1"},
    {"16777217", "16777216"},
    {"3.4028235e38", "3.4028235e+38"},
    {"1.17549435e-38", "1.1754944e-38"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    Util::Serializer reader;
    // The number stands in the vector's first and last place and again by itself, so both the
    // vector reader and the plain stream read are checked.
    reader.OpenReadText(std::string("{ ") + c.text + " 0 " + c.text + " }  " + c.text);
    Math::Vector3D position;
    ASSERT_TRUE(Math::Read(reader.stream, position));
    float speed = 0.0f;
    reader.stream >> speed;
    // strtof gives the reference value, and the comparisons are exact, without a tolerance.
    const float read = std::strtof(c.text, nullptr);
    EXPECT_EQ(position.x, read);
    EXPECT_EQ(speed, read);

    const std::string first = Written([&](Util::Serializer& s) {
      s.WriteVariable("Position", position);
      s.WriteVariable("Speed", speed);
    });
    EXPECT_EQ(first, std::string("Position { ") + c.written + " 0 " + c.written + " }\nSpeed " +
                       c.written + "\n");
    Util::Serializer again;
    again.OpenReadText(first);
    std::string name;
    Math::Vector3D position2;
    float speed2 = 0.0f;
    again.stream >> name;
    ASSERT_TRUE(Math::Read(again.stream, position2));
    // The name is overwritten with "Speed" just to reach the number behind it.
    again.stream >> name >> speed2;
    EXPECT_EQ(position2.x, read);
    EXPECT_EQ(position2.z, read);
    EXPECT_EQ(speed2, read);
    const std::string second = Written([&](Util::Serializer& s) {
      s.WriteVariable("Position", position2);
      s.WriteVariable("Speed", speed2);
    });
    // The first rewrite may differ from the input text, as -3.14159274 becomes -3.1415927, but
    // from then on the text must stay the same.
    EXPECT_EQ(second, first);
  }
}
