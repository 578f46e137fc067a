#pragma once
#include "core/CHeapAllocator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// A per-function profile store: native functions keyed by address, Lua
// functions by source and name, timed in time-stamp-counter cycles.  The
// entry point creates it first thing (so its start stamp is the start of the
// run), publishes it with SetGlobal, and has it write "ProfileResults.csv"
// after the frame loop.  Its records live on the C heap, apart from the
// program's memory manager.  Main thread only.
class Profiler
{
public:
  using CString = std::basic_string<char, std::char_traits<char>, Engine::CHeapAllocator<char>>;

  struct FunctionRecord
  {
    const void* function = nullptr;
    std::uint32_t timesCalled = 0;
    std::uint64_t averageInclusive = 0;
    std::uint64_t totalInclusive = 0;
    std::uint64_t totalExclusive = 0;
    std::uint64_t averageExclusive = 0;
    bool isLua = false;
    CString name;   // Lua functions
    CString source; // Lua functions
  };

  // The report's first two lines.
  static constexpr const char* kSeparatorLine = "sep=;";
  static constexpr const char* kHeader =
    "File;Function;Average Exclusive Time;Exclusive Percentage;Total Exclusive Time;"
    "Average Inclusive Time;Inclusive Percentage;Total Inclusive Time;Times Called";
  static constexpr const char* kReportName = "ProfileResults.csv";

  Profiler();
  ~Profiler() = default;
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  // The process-wide profiler (null when none); recorders add to it.
  static Profiler* Global();
  static void SetGlobal(Profiler* profiler);

  // The time-stamp counter now, in cycles.
  static std::uint64_t Cycles();

  // The recorder: Enter when a function starts, Leave when it returns.  The
  // time spent in nested calls counts as inclusive time of the caller and as
  // exclusive time of the callee only.
  void EnterNative(const void* function);
  void EnterLua(const std::string& source, const std::string& name);
  void Leave();
  std::size_t Depth() const { return m_Calls.size(); }

  // Adds one finished call, its inclusive and exclusive cycles given.
  void AddNativeCall(const void* function, std::uint64_t inclusive, std::uint64_t exclusive);
  void AddLuaCall(const std::string& source, const std::string& name, std::uint64_t inclusive,
                  std::uint64_t exclusive);

  bool HasRecords() const { return !m_Native.empty() || !m_Lua.empty(); }
  // The record of a function; null when it was never recorded.
  const FunctionRecord* FindNative(const void* function) const;
  const FunctionRecord* FindLua(const std::string& source, const std::string& name) const;
  std::uint64_t StartStamp() const { return m_StartStamp; }

  // Writes "ProfileResults.csv" into the working folder (through a temporary
  // file, so an earlier report is only replaced by a whole one), unless no
  // function was recorded.  Returns whether a report was written.  The
  // global pointer is taken away while the report is made.
  bool WriteReport();
  // The report's text for a run of `elapsed` cycles, records sorted by
  // exclusive time, largest first.
  void WriteReport(std::ostream& out, std::uint64_t elapsed) const;

  // The name of a native function for the report; empty when unknown.  Tests
  // may replace it.
  using SymbolResolver = std::function<std::string(const void* function)>;
  void SetSymbolResolver(SymbolResolver resolver) { m_Resolve = std::move(resolver); }

private:
  struct CallRecord
  {
    FunctionRecord* record;
    std::uint64_t start;
    std::uint64_t childCycles;
  };

  template <class T>
  using CVector = std::vector<T, Engine::CHeapAllocator<T>>;
  template <class K>
  using CMap = std::map<K, FunctionRecord, std::less<K>,
                        Engine::CHeapAllocator<std::pair<const K, FunctionRecord>>>;

  FunctionRecord& NativeRecord(const void* function);
  FunctionRecord& LuaRecord(const std::string& source, const std::string& name);
  static CString LuaKey(const std::string& source, const std::string& name);
  static void AddCall(FunctionRecord& record, std::uint64_t inclusive, std::uint64_t exclusive);
  void Enter(FunctionRecord& record);

  CVector<CallRecord> m_Calls;
  CMap<const void*> m_Native;
  CMap<CString> m_Lua;
  std::uint64_t m_StartStamp;
  SymbolResolver m_Resolve;
};
