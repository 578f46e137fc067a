#pragma once
// Starts of the whole program from its launch to its first frame, timed by
// the program itself (not by this process's time), on a copy of the sample
// data whose game state quits on its first frame: a start with something
// put into the application-data folder beside a plain start of the same run.
#include "core/StartupTimes.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace ProgramStarts
{
namespace fs = std::filesystem;

// Puts the files of a start into the application-data folder.
using Preparation = std::function<void(const fs::path& appData)>;

class Comparison
{
public:
  explicit Comparison(const std::string& name)
    : m_Root(fs::temp_directory_path() / ("eh-" + name + "-" + std::to_string(::getpid())))
  {
  }
  ~Comparison()
  {
    std::error_code ignored;
    fs::remove_all(m_Root, ignored);
  }
  Comparison(const Comparison&) = delete;
  Comparison& operator=(const Comparison&) = delete;

  const fs::path& Root() const { return m_Root; }

  // Times the starts of the benchmark: `prepared` tells the plain start (the
  // reference) from the other.
  void Run(benchmark::State& state, bool prepared, const Preparation& prepare)
  {
    double& fastest = m_Fastest[prepared ? 1 : 0];
    // A first start fills the shader cache, as every start after a game's
    // first finds it.
    if (SecondsToFirstFrame(prepare) < 0.0)
    {
      state.SkipWithError("the program did not end with status 0");
      return;
    }
    for (auto _ : state)
    {
      const double seconds = SecondsToFirstFrame(prepare);
      if (seconds < 0.0)
      {
        state.SkipWithError("the program did not end with status 0");
        break;
      }
      state.SetIterationTime(seconds);
      fastest = fastest == 0.0 ? seconds : std::min(fastest, seconds);
    }
  }

  // The ratio and the difference of the fastest starts of each kind.
  void Print(const char* name, const char* reference, const char* goal) const
  {
    if (m_Fastest[0] <= 0.0 || m_Fastest[1] <= 0.0)
      return;
    std::printf("%-32s %-28s %7.2fx %6s  (%+.3f s; goal: %s)\n", name, reference,
                m_Fastest[1] / m_Fastest[0], "-", m_Fastest[1] - m_Fastest[0], goal);
  }

private:
  using Clock = std::chrono::steady_clock;

  // A copy of the sample data whose game state quits on its first frame.
  fs::path SampleData() const
  {
    const fs::path data = m_Root / "Data";
    if (!fs::exists(data))
    {
      fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", data, fs::copy_options::recursive);
      std::ofstream(data / "LuaScripts/GameStates/Level.lua", std::ios::trunc)
        << "function Update(dt) GameStateManager.Next = GameStateManager.Quit end\n";
    }
    return data;
  }

  // Seconds from the launch of the program to its first frame, after
  // `prepare` filled the application-data folder; -1 when the run failed.
  double SecondsToFirstFrame(const Preparation& prepare) const
  {
    const fs::path home = m_Root / "home";
    const fs::path appData = home / "share/Halvick/VornGame";
    fs::create_directories(appData);
    prepare(appData);
    const fs::path times = home / "startup-times.txt";
    fs::remove(times);
    const std::string launch = std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    const std::string command =
      "cd '" + home.string() + "' && HOME='" + home.string() + "' XDG_DATA_HOME='" +
      (home / "share").string() +
      "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore"
      " EMBERHOLLOW_STARTUP_TIMES='" +
      times.string() + "' EMBERHOLLOW_LAUNCH_TIME=" + launch +
      " '" EMBERHOLLOW_BINARY "' --datadir='" + SampleData().string() + "/' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
      return -1.0;
    std::ifstream in(times);
    const std::string prefix = std::string(Core::StartupTimes::kLaunchLine) + "\t";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0)
        return std::atof(line.c_str() + prefix.size());
    return -1.0;
  }

  fs::path m_Root;
  // The fastest start of each kind, in seconds (0 before one): plain, prepared.
  double m_Fastest[2] = {0.0, 0.0};
};
}
