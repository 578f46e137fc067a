/*
 * Measures how long functions run and writes the result as a semicolon-separated table. Entering a
 * function finds or makes its record and pushes it on a stack of open calls; Leave pops the top
 * call, adds its time to the record and charges that time to the call beneath. Leaves must
 * therefore come in the reverse order of the enters. The report reads only the records, so a call
 * still open has added no time to it yet.
 */
#include "engine/Profiler.h"

#include "core/Clock.h"
#include "core/TextFile.h"
#include "platform/Symbols.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace
{
Profiler* g_Profiler = nullptr;

constexpr std::size_t kInitialCallCapacity = 128;

// The file column of a native function.  Release builds carry no line
// tables, so there is no source file to name.
const char* const kNoFileName = "No filename";
}

Profiler::Profiler()
  : m_StartStamp(Cycles()),
    m_Resolve([](const void* function) { return Platform::SymbolName(function); })
{
  m_Calls.reserve(kInitialCallCapacity);
}

Profiler* Profiler::Global()
{
  return g_Profiler;
}

void Profiler::SetGlobal(Profiler* profiler)
{
  // Only the pointer is kept: the caller owns the profiler and must clear this before destroying
  // it.
  g_Profiler = profiler;
}

std::uint64_t Profiler::Cycles()
{
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  // Here a cycle is one count of the performance counter; the report's percentages still hold, as
  // both sides use the same unit.
  return static_cast<std::uint64_t>(Platform::Clock::PerformanceCounter());
#endif
}

Profiler::FunctionRecord& Profiler::NativeRecord(const void* function)
{
  // Open calls point at these records; a std::map does not move its elements, so the pointers
  // survive later insertions.
  FunctionRecord& record = m_Native[function];
  record.function = function;
  return record;
}

Profiler::CString Profiler::LuaKey(const std::string& source, const std::string& name)
{
  CString key(source.c_str());
  key += ':';
  key += name.c_str();
  return key;
}

Profiler::FunctionRecord& Profiler::LuaRecord(const std::string& source, const std::string& name)
{
  FunctionRecord& record = m_Lua[LuaKey(source, name)];
  // The flag is still false only on a record just made, so the names are copied once.
  if (!record.isLua)
  {
    record.isLua = true;
    record.source = source.c_str();
    record.name = name.c_str();
  }
  return record;
}

const Profiler::FunctionRecord* Profiler::FindNative(const void* function) const
{
  const auto found = m_Native.find(function);
  return found == m_Native.end() ? nullptr : &found->second;
}

const Profiler::FunctionRecord* Profiler::FindLua(const std::string& source,
                                                  const std::string& name) const
{
  const auto found = m_Lua.find(LuaKey(source, name));
  return found == m_Lua.end() ? nullptr : &found->second;
}

void Profiler::AddCall(FunctionRecord& record, std::uint64_t inclusive, std::uint64_t exclusive)
{
  ++record.timesCalled;
  record.totalInclusive += inclusive;
  record.totalExclusive += exclusive;
  record.averageInclusive = record.totalInclusive / record.timesCalled;
  record.averageExclusive = record.totalExclusive / record.timesCalled;
}

void Profiler::AddNativeCall(const void* function, std::uint64_t inclusive, std::uint64_t exclusive)
{
  AddCall(NativeRecord(function), inclusive, exclusive);
}

void Profiler::AddLuaCall(const std::string& source, const std::string& name,
                          std::uint64_t inclusive, std::uint64_t exclusive)
{
  AddCall(LuaRecord(source, name), inclusive, exclusive);
}

void Profiler::Enter(FunctionRecord& record)
{
  // The record was looked up before this call, so that cost falls before the start stamp.
  m_Calls.push_back(CallRecord{&record, Cycles(), 0});
}

void Profiler::EnterNative(const void* function)
{
  Enter(NativeRecord(function));
}

void Profiler::EnterLua(const std::string& source, const std::string& name)
{
  Enter(LuaRecord(source, name));
}

void Profiler::Leave()
{
  if (m_Calls.empty())
    return;
  const CallRecord call = m_Calls.back();
  m_Calls.pop_back();
  const std::uint64_t now = Cycles();
  const std::uint64_t inclusive = now > call.start ? now - call.start : 0;
  // If A runs from 100 to 200 and calls B from 130 to 180, B gets 50 inclusive and 50 exclusive, A
  // gets 100 inclusive and 50 exclusive. The comparisons keep a negative difference from wrapping
  // to a huge unsigned value.
  const std::uint64_t exclusive = inclusive > call.childCycles ? inclusive - call.childCycles : 0;
  AddCall(*call.record, inclusive, exclusive);
  // Only the direct caller is charged: the inclusive time already contains the deeper calls, which
  // would otherwise count twice further up.
  if (!m_Calls.empty())
    m_Calls.back().childCycles += inclusive;
}

void Profiler::WriteReport(std::ostream& out, std::uint64_t elapsed) const
{
  const double cycles = elapsed == 0 ? 1.0 : static_cast<double>(elapsed);

  std::vector<const FunctionRecord*> records;
  records.reserve(m_Native.size() + m_Lua.size());
  for (const auto& entry : m_Native)
    records.push_back(&entry.second);
  for (const auto& entry : m_Lua)
    records.push_back(&entry.second);
  // Equal times keep their order: native before Lua, each in key order.
  std::stable_sort(records.begin(), records.end(),
                   [cycles](const FunctionRecord* a, const FunctionRecord* b) {
                     return static_cast<double>(a->totalExclusive) / cycles >
                            static_cast<double>(b->totalExclusive) / cycles;
                   });

  out << kSeparatorLine << "\n" << kHeader << "\n";
  for (const FunctionRecord* record : records)
  {
    if (record->isLua)
      out << "Lua: " << record->source.c_str() << ";" << record->name.c_str() << ";";
    else
    {
      // An empty resolver is not called, as that would throw; a function left without a name gets
      // no row.
      const std::string name = m_Resolve ? m_Resolve(record->function) : std::string();
      if (name.empty())
        continue;
      out << kNoFileName << ";" << name << ";";
    }
    out << record->averageExclusive << ";"
        << static_cast<double>(record->totalExclusive) / cycles * 100.0 << "%;"
        << record->totalExclusive << ";" << record->averageInclusive << ";"
        << static_cast<double>(record->totalInclusive) / cycles * 100.0 << "%;"
        << record->totalInclusive << ";" << record->timesCalled << "\n";
  }
}

bool Profiler::WriteReport()
{
  // Entering a function already makes its record, so a report can hold a row with 0 calls.
  if (!HasRecords())
    return false;

  // No recorder may add to the records while they are being written.
  Profiler* const published = g_Profiler;
  g_Profiler = nullptr;

  // Read before the file is opened, so that writing the report does not lengthen the run it
  // describes.
  const std::uint64_t now = Cycles();
  const std::uint64_t elapsed = now > m_StartStamp ? now - m_StartStamp : 0;
  // Whole or not at all, and only over a regular file (the atomic writer
  // refuses a named pipe or a device in the report's place).
  bool written = false;
  {
    Util::AtomicFileWriter writer(kReportName);
    if (writer.IsOpen())
    {
      WriteReport(writer.Stream(), elapsed);
      written = writer.Commit();
    }
  }

  g_Profiler = published;
  return written;
}
