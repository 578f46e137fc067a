#pragma once
// Runs the registered benchmarks, then prints for each pair the ratio of a
// benchmark's CPU time per iteration to the time of its reference measured in
// the same run, with the goal the ratio is held to.  With repetitions, the
// fastest repetition of each benchmark counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchRatios
{
struct Pair
{
  const char* name;
  const char* reference;
  double goal; // 0: no goal, the ratio is only watched
};

class Recorder : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
        continue;
      const std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedCPUTime();
      auto found = m_Times.find(name);
      m_Times[name] = found == m_Times.end() ? time : std::min(found->second, time);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(const std::vector<Pair>& pairs) const
  {
    std::printf("\n%-32s %-28s %8s %6s\n", "benchmark", "reference (same run)", "ratio", "goal");
    for (const Pair& pair : pairs)
    {
      const auto name = m_Times.find(pair.name);
      const auto reference = m_Times.find(pair.reference);
      if (name == m_Times.end() || reference == m_Times.end() || reference->second <= 0.0)
        continue;
      const double ratio = name->second / reference->second;
      char goal[16] = "-";
      if (pair.goal > 0.0)
        std::snprintf(goal, sizeof(goal), "%.1fx", pair.goal);
      std::printf("%-32s %-28s %7.2fx %6s%s\n", pair.name, pair.reference, ratio, goal,
                  pair.goal > 0.0 && ratio > pair.goal ? "  (above the goal)" : "");
    }
  }

private:
  std::map<std::string, double> m_Times;
};

// The body of a benchmark program's main after its own set-up.
inline int Run(int argc, char** argv, const std::vector<Pair>& pairs)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  recorder.PrintRatios(pairs);
  benchmark::Shutdown();
  return 0;
}
}
