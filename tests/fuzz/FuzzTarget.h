#pragma once
// The fuzz targets: one function per reader (and per writer, as a round
// trip), each handing its input to the program's own entry point.
//
// The same sources build two ways:
//  - with EMBERHOLLOW_FUZZ_TARGET defined (the clang build of scripts/fuzz.sh),
//    the file defines libFuzzer's entry point and is a fuzzer of its own;
//  - otherwise (every build), the targets enter a table that the replay test
//    walks: each stored corpus file and reproducer is fed to its target.
//
// A target reports a broken expectation with FUZZ_CHECK, which prints what
// broke and aborts, so that libFuzzer stores the input and the replay fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz
{
using TargetFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct Target
{
  std::string name;
  TargetFunction run;
};

// The targets of this program, in no particular order.
std::vector<Target>& Targets();

struct Registration
{
  Registration(const char* name, TargetFunction run);
};

// Prepares the process once: the type records, reports answered without a
// dialog and not echoed, an application-data folder and a data folder of
// its own in a scratch folder (nothing outside it is written).
void Setup();

// A path in the process's scratch folder.
std::string ScratchPath(const std::string& name);

// Writes the bytes to the path (whole, truncating).
void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
std::string ReadBytes(const std::string& path);

// The name of the input being replayed, shown by failed checks.
void SetCurrentInput(const std::string& name);

[[noreturn]] void Fail(const char* file, int line, const std::string& what);
}

#define FUZZ_CHECK(condition, what)                                                                \
  do                                                                                               \
  {                                                                                                \
    if (!(condition))                                                                              \
      ::Fuzz::Fail(__FILE__, __LINE__, (what));                                                    \
  } while (0)

#ifdef EMBERHOLLOW_FUZZ_TARGET
#define EH_FUZZ_TARGET(name)                                                                       \
  static void FuzzTarget_##name(const std::uint8_t* data, std::size_t size);                       \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                \
  {                                                                                                \
    ::Fuzz::Setup();                                                                               \
    FuzzTarget_##name(data, size);                                                                 \
    return 0;                                                                                      \
  }                                                                                                \
  static void FuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#else
#define EH_FUZZ_TARGET(name)                                                                       \
  static void FuzzTarget_##name(const std::uint8_t* data, std::size_t size);                       \
  static const ::Fuzz::Registration fuzzRegistration_##name(#name, &FuzzTarget_##name);            \
  static void FuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#endif
