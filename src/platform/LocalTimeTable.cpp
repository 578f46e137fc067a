/*
 * Converts counts of seconds to calendar dates with plain arithmetic, and keeps a small table of
 * UTC offsets for local time. Build fills the table through localtime_r and must run before
 * ToLocal can give local time; ToLocal then only reads the table and passes the shifted count to
 * CivilFromSeconds. FormatTimestamp writes such a date as text into the caller's buffer.
 */
#include "platform/LocalTimeTable.h"

namespace Platform
{
namespace
{
void TwoDigits(char* out, int value)
{
  out[0] = static_cast<char>('0' + (value / 10) % 10);
  out[1] = static_cast<char>('0' + value % 10);
}
}

CivilTime CivilFromSeconds(std::time_t seconds)
{
  // Days since the epoch and the second of the day, rounding towards minus infinity.
  long long days = seconds / 86400;
  long long secondOfDay = seconds % 86400;
  if (secondOfDay < 0)
  {
    // Division rounds towards zero, so -1 gives day 0 and second -1; this makes it day -1, second
    // 86399.
    secondOfDay += 86400;
    --days;
  }

  // Gregorian calendar from a day count (eras of 400 years starting on 1 March).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing by 365: day 1460, a 29 February, gives 1459 / 365 = 3,
  // still the fourth year.
  const long long yearOfEra =
    (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Counts months from March as 0; the five from March to July have 153 days.
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;

  CivilTime civil;
  civil.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  civil.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0));
  civil.hour = static_cast<int>(secondOfDay / 3600);
  civil.minute = static_cast<int>(secondOfDay / 60 % 60);
  civil.second = static_cast<int>(secondOfDay % 60);
  return civil;
}

std::size_t FormatTimestamp(const CivilTime& time, char* out)
{
  std::size_t length = 0;
  out[length++] = '-';
  out[length++] = '-';

  // The year takes at least four digits, more when it needs them.
  char yearDigits[12];
  int digitCount = 0;
  int year = time.year < 0 ? 0 : time.year;
  do
  {
    // Digits come last first, so the padding zeros go behind them and the copy runs backwards: 987
    // is held as 7890.
    yearDigits[digitCount++] = static_cast<char>('0' + year % 10);
    year /= 10;
  } while (year != 0);
  while (digitCount < 4)
    yearDigits[digitCount++] = '0';
  while (digitCount > 0)
    out[length++] = yearDigits[--digitCount];

  const int fields[] = {time.month, time.day, time.hour, time.minute, time.second};
  const char* separators[] = {"-", "-", "--", "-", "-"};
  for (int i = 0; i < 5; ++i)
  {
    for (const char* s = separators[i]; *s; ++s)
      out[length++] = *s;
    TwoDigits(out + length, fields[i]);
    length += 2;
  }
  out[length] = '\0';
  return length;
}

long LocalTimeTable::OffsetAt(std::time_t utc)
{
  std::tm local{};
  if (!localtime_r(&utc, &local))
    return 0;
  return local.tm_gmtoff;
}

void LocalTimeTable::Build(std::time_t from, std::time_t span)
{
  m_Count = 0;
  long current = OffsetAt(from);
  m_Changes[m_Count++] = {from, current};

  // Offsets change at most a few times a year; look day by day and find the
  // exact second of each change by bisection.
  constexpr std::time_t kStep = 86400;
  for (std::time_t t = from; t < from + span && m_Count < kMaxChanges; t += kStep)
  {
    const long next = OffsetAt(t + kStep);
    if (next == current)
      continue;
    std::time_t before = t;
    std::time_t after = t + kStep;
    // The offset at before stays the old one and at after a different one, so after ends on the
    // first second of the change.
    while (after - before > 1)
    {
      const std::time_t middle = before + (after - before) / 2;
      if (OffsetAt(middle) == current)
        before = middle;
      else
        after = middle;
    }
    current = next;
    m_Changes[m_Count++] = {after, current};
  }
}

CivilTime LocalTimeTable::ToLocal(std::time_t utc) const
{
  long offset = m_Count > 0 ? m_Changes[0].offset : 0;
  // Entries ascend by start; a time before the first keeps the first offset.
  for (std::size_t i = 1; i < m_Count && m_Changes[i].start <= utc; ++i)
    offset = m_Changes[i].offset;
  return CivilFromSeconds(utc + offset);
}
}
