// The start's settling of unfinished rewrites when the marks file of settled
// notes ("<app data>/SettledRewrites.txt") has grown large with marks of
// notes long gone, and three notes wait for their missing files: the file
// is read once, and only the marks of the notes that stand are kept.
// Reported: milliseconds per start for a marks file of 64 MiB (written anew
// before each start, outside the time taken), and the bytes read per second.
#include "BenchDataFolder.h"
#include "core/Files.h"
#include "core/RewriteNote.h"
#include "core/UnfinishedRewrites.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr std::size_t kMarksBytes = 64u << 20;

// Three notes of files of the data folder that are missing.
void WriteWaitingNotes(const std::string& data)
{
  const std::string folder = Util::NotesFolder();
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(Util::GetAppDataDirectory() + "Backup");
  for (int i = 0; i < 3; ++i)
  {
    Util::RewriteRecord record;
    record.file = data + "Rooms/Missing" + std::to_string(i) + ".txt";
    record.device = 1;
    record.inode = 1;
    record.backup = Util::GetAppDataDirectory() + "Backup/Missing" + std::to_string(i) + ".txt";
    record.oldSize = 4;
    record.oldHash = Util::TextHash("old\n");
    record.writer.process = 1;
    record.made = static_cast<unsigned long long>(i + 1);
    record.text = "new\n";
    std::ofstream(folder + "Rewrite-bench-" + std::to_string(i) + ".txt", std::ios::binary)
      << Util::RewriteNoteBytes(record);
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
    const std::string line = "Settled " + std::to_string(i) + " " + folder + "Rewrite-gone-" +
                             std::to_string(i) + ".txt\n";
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
    benchmark::DoNotOptimize(Util::PutBackUnfinishedRewrites());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kMarksBytes));
  std::filesystem::remove_all(Util::NotesFolder());
}
BENCHMARK(BM_StartWithGrownMarks)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
