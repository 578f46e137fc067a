// The start's settling of unfinished changes when the marks file of settled
// notes ("<app data>/SettledRewrites.txt") has grown as large as it may
// with marks of notes long gone, and three notes wait for their missing
// files: the file is read once, and only the marks of the notes that stand
// are kept.  Reported: milliseconds per start for a marks file just below
// its bound (written anew before each start, outside the time taken), and
// the bytes read per second.
#include "BenchDataFolder.h"
#include "core/Files.h"
#include "core/JournalRecord.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"
#include "core/UnfinishedChanges.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr std::size_t kMarksBytes = Util::NoteMarks::kLargestFile - (64u << 10);

// Three notes of files of the data folder that are missing.
void WriteWaitingNotes(const std::string& data)
{
  const std::string folder = Util::NotesFolder();
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(Util::GetAppDataDirectory() + "Backup");
  for (int i = 0; i < 3; ++i)
  {
    Util::JournalRecord record;
    record.what = "the save of a missing room";
    record.writer.process = 1;
    record.made = static_cast<unsigned long long>(i + 1);
    Util::JournalStep step;
    step.kind = Util::JournalStep::Kind::Through;
    step.path = data + "Rooms/Missing" + std::to_string(i) + ".txt";
    step.device = 1;
    step.inode = 1;
    step.before = "old\n";
    step.after = "new\n";
    record.steps.push_back(step);
    std::ofstream(folder + "Change-bench-" + std::to_string(i) + ".txt", std::ios::binary)
      << Util::JournalBytes(record);
  }
}

// A marks file of marks of notes that are gone.
void WriteGrownMarks()
{
  std::ofstream marks(Util::GetAppDataDirectory() + "SettledRewrites.txt", std::ios::binary);
  const std::string folder = Util::NotesFolder();
  std::size_t written = 0;
  for (unsigned long long i = 0; written < kMarksBytes; ++i)
  {
    const std::string line =
      "Settled " + std::to_string(i) + " " + folder + "Change-gone-" + std::to_string(i) + ".txt\n";
    marks << line;
    written += line.size();
  }
}

void BM_StartWithGrownMarks(benchmark::State& state)
{
  BenchDataFolder data("settled-marks-bench");
  Util::File::SetDataDirectory(data.Path());
  WriteWaitingNotes(data.Path());
  for (auto _ : state)
  {
    state.PauseTiming();
    WriteGrownMarks();
    state.ResumeTiming();
    benchmark::DoNotOptimize(Util::SettleUnfinishedChanges());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kMarksBytes));
  std::filesystem::remove_all(Util::NotesFolder());
}
BENCHMARK(BM_StartWithGrownMarks)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
