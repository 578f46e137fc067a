/*
 * Checks how options on a command line reach their handlers, and how a process's arguments are
 * joined back into such a line. The fixture holds the option table that registration and parsing
 * use without being handed it, so both work only while a table lives. The handlers append to one
 * shared list and parsing hands back the printed text, so a test can compare both. Two tests send
 * arguments through quoting and then parsing, which holds the two to the same quote rules.
 */
#include "core/CommandLineOptions.h"
#include "platform/ProcessCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records every handler call as "name=value" or "name=(null)".
class CommandLineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* name : {"fps", "datadir", "gendoc", "Console", "playback"})
    {
      const std::string lower = LowerCaseOptionName(name);
      // The name is captured by value because the handler runs later, in Parse, when the loop's
      // string is gone. Calls are recorded lower-cased, so "Console" shows up as "console".
      RegisterCommandLineOption(name, [this, lower](const char* value) {
        m_Calls.push_back(lower + "=" + (value ? value : "(null)"));
      });
    }
  }

  // Drops the calls of the previous run, so m_Calls afterwards holds this line's calls in order.
  // The return value is what the parser printed, empty when it knew all the names.
  std::string Parse(const std::string& commandLine)
  {
    m_Calls.clear();
    ::testing::internal::CaptureStdout();
    ParseCommandLine(commandLine);
    return ::testing::internal::GetCapturedStdout();
  }

  CommandLineOptionTable m_Table;
  std::vector<std::string> m_Calls;
};

struct ParseCase
{
  const char* commandLine;
  std::vector<std::string> calls;
  const char* output;
};
}

TEST_F(CommandLineTest, ParsesTheTableOfCases)
{
  // A quote opens a quoted value only straight after "="; in My"Data it is an ordinary character.
  // An unclosed quote takes the rest of the line, and a backslash escapes nothing. For """Data"
  // the first quote opens, the next two give one quote, and the last closes, which leaves "Data.
  const ParseCase cases[] = {
    {"game --FPS=30", {"fps=30"}, ""},
    {"game --fps=30", {"fps=30"}, ""},
    {"--fps=60", {"fps=60"}, ""},
    // Every value is taken whole, one character too; an empty value, and a
    // value not after "=", are null.
    {"game --fps=5", {"fps=5"}, ""},
    {"game --FPS=5 --datadir=x", {"fps=5", "datadir=x"}, ""},
    {"game --fps=\"5\"", {"fps=5"}, ""},
    {"game --fps 30", {"fps=(null)"}, ""},
    {"game --fps=", {"fps=(null)"}, ""},
    {"game --gendoc", {"gendoc=(null)"}, ""},
    {"game --gendoc=ab", {"gendoc=ab"}, ""},
    // A quoted value keeps its blank; its pieces are scanned and skipped.
    {"game --datadir=\"My Data/Rooms\" --fps=30", {"datadir=My Data/Rooms", "fps=30"}, ""},
    {"game --DataDir=\"C:\\Games\\Vorn Data\\\"", {"datadir=C:\\Games\\Vorn Data\\"}, ""},
    {"game --datadir=\"x", {"datadir=x"}, ""},
    {"game --datadir=\"abc", {"datadir=abc"}, ""},
    {"game --datadir=\"\"", {"datadir=(null)"}, ""},
    // Inside quotes a doubled quote is one quote of the value.
    {"game --datadir=\"My \"\"Odd\"\" Data\" --fps=30", {"datadir=My \"Odd\" Data", "fps=30"}, ""},
    {"game --datadir=\"\"\"Data\"", {"datadir=\"Data"}, ""},
    {"game --datadir=\"\"\"\"", {"datadir=\""}, ""},
    {"game --datadir=My\"Data --fps=30", {"datadir=My\"Data", "fps=30"}, ""},
    // A value that is itself an option reaches both handlers.
    {"game --gendoc=--fps=30", {"gendoc=--fps=30", "fps=30"}, ""},
    // Short words and words without "--" are skipped silently.
    {"game -x -- - x=y", {}, ""},
    {"/opt/my--game/bin --fps=45", {"fps=45"}, ""},
    // Unknown names are printed lower-cased.
    {"game --xyz", {}, "Unknown command line arg: \"xyz\"\n"},
    {"game --NonSense=12 --fps=30", {"fps=30"}, "Unknown command line arg: \"nonsense\"\n"},
    {"game --Console --nonsense", {"console=(null)"}, "Unknown command line arg: \"nonsense\"\n"},
    {"game --datadir=--what", {"datadir=--what"}, "Unknown command line arg: \"what\"\n"},
  };
  for (const ParseCase& c : cases)
  {
    const std::string output = Parse(c.commandLine);
    EXPECT_EQ(m_Calls, c.calls) << c.commandLine;
    EXPECT_EQ(output, c.output) << c.commandLine;
  }
}

TEST_F(CommandLineTest, RegisteringANameTwiceKeepsTheFirstHandler)
{
  bool secondCalled = false;
  // Names are compared without case, so "FPS" meets the "fps" of SetUp and is refused.
  EXPECT_FALSE(RegisterCommandLineOption("FPS", [&](const char*) { secondCalled = true; }));
  EXPECT_TRUE(RegisterCommandLineOption("No-Post", [](const char*) {}));
  EXPECT_NE(m_Table.Find("no-post"), nullptr);
  EXPECT_NE(m_Table.Find("NO-POST"), nullptr);
  Parse("game --fps=30");
  EXPECT_FALSE(secondCalled);
  EXPECT_EQ(m_Calls, std::vector<std::string>{"fps=30"});
}

TEST_F(CommandLineTest, TheRebuiltProcessCommandLineKeepsValuesWithBlanks)
{
  const char* argv[] = {"/opt/vorn games/emberhollow", "--datadir=../My Data/", "--fps=30",
                        "loose word", "--playback"};
  Platform::SetCommandLine(5, argv);
  // In "--name=value" the quotes go around the value alone, so that the parser finds them straight
  // after "=". A loose word is quoted whole.
  EXPECT_EQ(Platform::GetCommandLine(),
            "\"/opt/vorn games/emberhollow\" --datadir=\"../My Data/\" --fps=30 \"loose word\" "
            "--playback");
  EXPECT_EQ(Parse(Platform::GetCommandLine()), "");
  EXPECT_EQ(m_Calls,
            (std::vector<std::string>{"datadir=../My Data/", "fps=30", "playback=(null)"}));
}

TEST_F(CommandLineTest, ArgumentsWithQuotesAndBlanksReachTheirOptionsWhole)
{
  const std::vector<std::string> values = {"My\"Data/", "\"Data", "Data\"",     "A \"B\" C/",
                                           "\"\"",      "plain/", "with blank/"};
  for (const std::string& value : values)
  {
    // The value "Data, for example, is written as """Data" and must be read back as "Data. The
    // quoted program path in front must not yield an option either.
    const std::string argument = "--datadir=" + value;
    const char* argv[] = {"/opt/vorn \"games\"/emberhollow", argument.c_str(), "--fps=30"};
    Platform::SetCommandLine(3, argv);
    EXPECT_EQ(Parse(Platform::GetCommandLine()), "") << Platform::GetCommandLine();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"datadir=" + value, "fps=30"}))
      << Platform::GetCommandLine();
  }
}

TEST(CommandLineWithoutTable, RegistrationAndParsingDoNothing)
{
  // The fixture's table lives only as long as its test, so none is current here. Without one, even
  // the message about unknown names is not printed.
  ASSERT_EQ(CommandLineOptionTable::Current(), nullptr);
  EXPECT_FALSE(RegisterCommandLineOption("fps", [](const char*) {}));
  ::testing::internal::CaptureStdout();
  ParseCommandLine("game --fps=30");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(ProcessCommandLine, QuotesOnlyArgumentsWithBlanksOrQuotes)
{
  EXPECT_EQ(Platform::QuoteCommandLineArgument("--fps=30"), "--fps=30");
  EXPECT_EQ(Platform::QuoteCommandLineArgument("--datadir=a b"), "--datadir=\"a b\"");
  EXPECT_EQ(Platform::QuoteCommandLineArgument("a b"), "\"a b\"");
  // The blank stands in the name, before "=", so the whole argument is quoted and not just the
  // value.
  EXPECT_EQ(Platform::QuoteCommandLineArgument("--odd name=x"), "\"--odd name=x\"");
  EXPECT_EQ(Platform::QuoteCommandLineArgument(""), "");
  EXPECT_EQ(Platform::QuoteCommandLineArgument("--datadir=a\"b"), "--datadir=\"a\"\"b\"");
  // Three quotes at the end: the doubled one after hi, then the closing one.
  EXPECT_EQ(Platform::QuoteCommandLineArgument("say \"hi\""), "\"say \"\"hi\"\"\"");
}
