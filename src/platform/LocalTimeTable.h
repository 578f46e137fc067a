#pragma once
#include <cstddef>
#include <ctime>

namespace Platform
{
// A calendar date and time of day.
struct CivilTime
{
  int year = 1970;
  int month = 1; // 1 to 12
  int day = 1;   // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The calendar date and time of a count of seconds since 1970-01-01 00:00:00,
// without a time zone.  Pure arithmetic: safe in a signal handler.
CivilTime CivilFromSeconds(std::time_t seconds);

// Room for a file-name time stamp and its terminating zero.
constexpr std::size_t kTimestampCapacity = 32;

// Writes "--YYYY-MM-DD--hh-mm-ss" (the file-name time stamp) into out, which
// holds at least kTimestampCapacity characters.  Returns the length.
std::size_t FormatTimestamp(const CivilTime& time, char* out);

// Local time without the C library's time-zone lock.  Build() (normal
// context) records the offset from UTC now and every change of it over the
// coming months (daylight saving), so that ToLocal() can convert a time in a
// signal handler, where localtime_r is not allowed.
class LocalTimeTable
{
public:
  // Records the offsets from `from` over `span` seconds ahead.
  void Build(std::time_t from, std::time_t span);
  // The local date and time of a UTC time; uses the nearest recorded offset
  // for times outside the built range.
  CivilTime ToLocal(std::time_t utc) const;

private:
  struct Change
  {
    std::time_t start;
    long offset; // seconds east of UTC
  };
  static constexpr std::size_t kMaxChanges = 16;

  static long OffsetAt(std::time_t utc);

  Change m_Changes[kMaxChanges] = {};
  std::size_t m_Count = 0;
};
}
