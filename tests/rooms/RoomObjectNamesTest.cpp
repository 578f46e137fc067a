// The archetype names of a room file's objects, found in its text alone:
// only the names of the "Objects" list count, whatever else holds the same
// word, and a new name changes them and nothing else.
#include "rooms/RoomObjectNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The word Crate stands here as object name, component name, string value and comment text, and
// the first string even holds an Objects list of its own.
const char* const kRoom = "\n{\n  Difficulty 1\n  BiomeOverride \"Crate Objects { Crate }\"\n"
                          "  RoomFloor \n  {\n    0 1\n  }\n"
                          "  // Crate, the first object\n"
                          "  Objects \n  {\n"
                          "    Crate\n    {\n      Crate\n      {\n        Name \"Crate\"\n"
                          "      }\n    }\n"
                          "    Barrel // not a Crate\n    {\n    }\n"
                          "    Crate\n    {\n    }\n"
                          "  }\n}";
}

TEST(RoomObjectNames, OnlyTheNamesOfTheObjectListCountAndOnlyTheyChange)
{
  const std::string room = kRoom;
  EXPECT_EQ(RoomObjectNames::Count(room, "Crate"), 2u);
  EXPECT_EQ(RoomObjectNames::Count(room, "Barrel"), 1u);
  EXPECT_EQ(RoomObjectNames::Count(room, "Difficulty"), 0u);

  std::string expected = room;
  for (const char* object : {"    Crate\n    {\n      Crate", "    Crate\n    {\n    }"})
  {
    // The first text matches only the object with a nested Crate, the second only the empty one,
    // since the nested Crate's brace is indented deeper.
    const std::size_t at = expected.find(object);
    ASSERT_NE(at, std::string::npos) << object;
    // Skips the four spaces of indentation and replaces the five letters of Crate.
    expected.replace(at + 4, 5, "Box");
  }
  EXPECT_EQ(RoomObjectNames::Rename(room, "Crate", "Box"), expected);
  EXPECT_EQ(RoomObjectNames::Rename(room, "Torch", "Box"), room);
}

TEST(RoomObjectNames, ALineEndOfTwoCharactersAndAnEmptyOrMissingListChangeNothingElse)
{
  std::string crlf;
  for (const char c : std::string(kRoom))
  {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(RoomObjectNames::Count(crlf, "Crate"), 2u);
  const std::string renamed = RoomObjectNames::Rename(crlf, "Crate", "Box");
  EXPECT_EQ(RoomObjectNames::Count(renamed, "Box"), 2u);
  // Each of the two names shrinks from five letters to three, so 2 * 2 = 4 characters go; a lost
  // '\r' would make the difference larger.
  EXPECT_EQ(renamed.size(), crlf.size() - 4);

  // The last text ends inside an open block and its name still changes; the others hold no Crate
  // and must come back as they are.
  for (const char* text : {"\n{\n  Objects \n  {\n  }\n}", "\n{\n  Difficulty 1\n}", "",
                           "\n{\n  Objects \n  {\n    Crate\n    {"})
    EXPECT_EQ(RoomObjectNames::Rename(text, "Crate", "Box"),
              std::string(text).find("Crate") == std::string::npos
                ? std::string(text)
                : std::string("\n{\n  Objects \n  {\n    Box\n    {"));
}
