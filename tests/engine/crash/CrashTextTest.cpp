// The pieces the crash handler formats its dump with: numbers and text
// without the heap, local time without the C library's lock, symbol names.
#include "CrashTestSupport.h"

#include "core/Random.h"
#include "platform/LocalTimeTable.h"
#include "platform/SignalSafeWriter.h"
#include "platform/Symbols.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace CrashTests
{
// External linkage and noinline give this function a symbol and an address of its own for the
// lookup test at the end.
[[gnu::noinline]] int NamedForTheSymbolTable(int value)
{
  return value * 3 + 1;
}
}

namespace
{
// What a writer sends to a pipe.
template <typename Writing>
std::string Written(Writing writing)
{
  // Nothing reads until the writing is over, so the whole text has to fit in the pipe's own buffer
  // (64 KiB by default on Linux).
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  {
    // The callers never flush, so their text has to be in the pipe by the time this scope ends the
    // writer, before the descriptor is closed.
    Platform::SignalSafeWriter writer(ends[1]);
    writing(writer);
  }
  // With the last write end closed, read returns 0 after the final byte and the loop below ends.
  close(ends[1]);
  std::string text;
  char chunk[256];
  ssize_t got;
  while ((got = read(ends[0], chunk, sizeof(chunk))) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  close(ends[0]);
  return text;
}

TEST(SignalSafeWriter, FormatsNumbers)
{
  using W = Platform::SignalSafeWriter;
  // LLONG_MIN has no positive counterpart in long long, so a formatter that simply negates its
  // argument would overflow here.
  EXPECT_EQ(Written([](W& w) { w.Decimal(0).Char(' ').Decimal(-42).Char(' ').Decimal(LLONG_MIN); }),
            "0 -42 -9223372036854775808");
  EXPECT_EQ(Written([](W& w) { w.Unsigned(7, 3).Char(' ').Unsigned(ULLONG_MAX); }),
            "007 18446744073709551615");
  // The second argument is a minimum count of digits without the 0x prefix: 0xbeef with 8 becomes
  // 0x0000beef.
  EXPECT_EQ(Written([](W& w) { w.Hex(0).Char(' ').Hex(0xbeef, 8).Char(' ').Hex(~0ull); }),
            "0x0 0x0000beef 0xffffffffffffffff");
  EXPECT_EQ(Written([](W& w) { w.Pointer(reinterpret_cast<const void*>(0x10)); }),
            "0x0000000000000010");
  EXPECT_EQ(Written([](W& w) { w.Text(nullptr); }), "(null)");
}

// Text longer than the buffer goes out whole and in order.
TEST(SignalSafeWriter, PassesTextLongerThanItsBuffer)
{
  std::string big;
  // Gives 13890 bytes (10 numbers of one digit, 90 of two, 900 of three, 2000 of four, each with a
  // comma), which still fits in the pipe.
  for (int i = 0; i < 3000; ++i)
    big += std::to_string(i) + ",";
  EXPECT_EQ(Written([&](Platform::SignalSafeWriter& w) { w.Text(big.c_str()).Text("end"); }),
            big + "end");
}

TEST(SignalSafeWriter, AppendBoundedCutsAndTerminates)
{
  char buffer[8];
  std::size_t length = Platform::AppendBounded(buffer, sizeof(buffer), 0, "abc");
  // The returned length is the next call's starting point: after the 3 characters of "abc" only
  // "defg" fits, and the eighth byte holds the terminator.
  length = Platform::AppendBounded(buffer, sizeof(buffer), length, "defghij");
  EXPECT_EQ(length, 7u);
  EXPECT_STREQ(buffer, "abcdefg");
}

TEST(LocalTime, CivilFromSecondsMatchesTheCLibrary)
{
  // The samples sit on edges: the last second of a minute and of a day, the first of the next day,
  // and a leap day in a century year. Negative times need division that rounds down: -1 is
  // 1969-12-31 23:59:59, but -1 / 86400 is 0 in C++, which would give the wrong day.
  const std::time_t samples[] = {0,
                                 59,
                                 86399,
                                 86400,
                                 951782400 /* 2000-02-29 */,
                                 1435932309,
                                 1456840800,
                                 4102444799 /* 2099-12-31 */,
                                 -1,
                                 -86401};
  for (std::time_t t : samples)
  {
    std::tm utc{};
    gmtime_r(&t, &utc);
    const Platform::CivilTime civil = Platform::CivilFromSeconds(t);
    EXPECT_EQ(civil.year, utc.tm_year + 1900) << t;
    EXPECT_EQ(civil.month, utc.tm_mon + 1) << t;
    EXPECT_EQ(civil.day, utc.tm_mday) << t;
    EXPECT_EQ(civil.hour, utc.tm_hour) << t;
    EXPECT_EQ(civil.minute, utc.tm_min) << t;
    EXPECT_EQ(civil.second, utc.tm_sec) << t;
  }
}

TEST(LocalTime, FormatsTheFileNameTimestamp)
{
  char text[Platform::kTimestampCapacity];
  Platform::CivilTime crash;
  crash.year = 2015;
  crash.month = 7;
  crash.day = 3;
  crash.hour = 14;
  crash.minute = 5;
  crash.second = 9;
  // The result counts characters without the terminator: two dashes, 10 for the date, two dashes,
  // 8 for the time.
  EXPECT_EQ(Platform::FormatTimestamp(crash, text), 22u);
  EXPECT_STREQ(text, "--2015-07-03--14-05-09");
  // Only the year is set, so this also checks the defaults (1 January, midnight) and the padding
  // of a short year to four digits.
  Platform::CivilTime early;
  early.year = 987;
  EXPECT_EQ(Platform::FormatTimestamp(early, text), 22u);
  EXPECT_STREQ(text, "--0987-01-01--00-00-00");
}

// The crash handler's own formatter gives the same text as the engine's
// file-name time stamp.
TEST(LocalTime, TimestampMatchesTheEngineTimestamp)
{
  for (std::time_t t :
       {std::time_t(0), std::time_t(1435932309), std::time_t(1456840800), std::time(nullptr)})
  {
    // Both sides work from UTC fields, so the result does not depend on the machine's time zone.
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[Platform::kTimestampCapacity];
    Platform::FormatTimestamp(Platform::CivilFromSeconds(t), text);
    EXPECT_EQ(text, Util::FormatTimestamp(utc)) << t;
  }
}

// The table's conversion agrees with localtime_r through daylight-saving
// changes, in zones east and west of UTC.
TEST(LocalTime, TableFollowsDaylightSavingChanges)
{
  const char* previous = std::getenv("TZ");
  // The value is copied because setenv may invalidate what getenv returned; the pointer itself is
  // later only compared with null, to tell an unset TZ from an empty one.
  const std::string saved = previous ? previous : "";
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0"})
  {
    setenv("TZ", zone, 1);
    // localtime_r is not required to reread TZ by itself, so tzset loads the new rules.
    tzset();
    const std::time_t start = 1420070400; // 2015-01-01 00:00:00 UTC
    Platform::LocalTimeTable table;
    table.Build(start, 400 * 86400);
    // The 400 days hold both changes of 2015. A step of an hour and 7 seconds moves the sampled
    // minute and second along, so the samples are not all on full hours.
    for (std::time_t t = start; t < start + 400 * 86400; t += 3607)
    {
      std::tm local{};
      localtime_r(&t, &local);
      const Platform::CivilTime civil = table.ToLocal(t);
      char expected[Platform::kTimestampCapacity];
      char actual[Platform::kTimestampCapacity];
      std::snprintf(expected, sizeof(expected), "--%04i-%02i-%02i--%02i-%02i-%02i",
                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec);
      Platform::FormatTimestamp(civil, actual);
      ASSERT_STREQ(actual, expected) << zone << " at " << t;
    }
  }
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(Symbols, DemanglesWithoutChangingPlainNames)
{
  struct Case
  {
    const char* name;
    bool typeName;
    const char* expected;
  };
  // Type names come without the _Z prefix that functions carry, so a flag has to mark them: a
  // plain function named f would otherwise read as the type float. The fourth case has the prefix
  // but cannot be demangled, and comes back unchanged.
  const Case cases[] = {
    {"_ZN6Engine7Manager6UpdateEf", false, "Engine::Manager::Update(float)"},
    {"_ZNK4Math8Vector3D6LengthEv", false, "Math::Vector3D::Length() const"},
    {"main", false, "main"},
    {"_Znot a mangled name", false, "_Znot a mangled name"},
    {"St13runtime_error", true, "std::runtime_error"},
    {"N6Engine5SpaceE", true, "Engine::Space"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Platform::DemangledName(c.name, c.typeName), c.expected) << c.name;
}

TEST(Symbols, NamesAddressesOfExportedFunctions)
{
  const void* address = reinterpret_cast<const void*>(&CrashTests::NamedForTheSymbolTable);
  EXPECT_EQ(Platform::SymbolName(address), "CrashTests::NamedForTheSymbolTable(int)");
  Platform::SymbolInfo info;
  ASSERT_TRUE(Platform::LookUpSymbol(address, info));
  EXPECT_EQ(info.symbolAddress, address);
  EXPECT_NE(info.module, nullptr);
  // A stack address belongs to no loaded module, so the lookup yields an empty name.
  int onTheStack = 0;
  EXPECT_EQ(Platform::SymbolName(&onTheStack), "");
}
}
