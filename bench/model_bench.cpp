// Loading a model of 100,000 vertices (and 300,000 indices) through the mesh
// reader, from memory and from a file through the model manager.  Each is
// printed as a ratio to a reference measured in the same run: the load from
// memory to one copy of the same bytes, the load of the file to reading the
// file's bytes into memory.
#include "graphics/BinaryReader.h"
#include "graphics/MeshFileReader.h"
#include "graphics/ModelFileWriter.h"
#include "graphics/ModelManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kVertices = 100000;

// Builds the file image once, on the first call, and keeps it for the whole run. The benchmarks
// first call it ahead of their timed loops, so building isn't measured, and the loads and their
// references work on identical bytes.
const std::vector<uint8_t>& FileBytes()
{
  static const std::vector<uint8_t> bytes = [] {
    Graphics::ModelFileWriter::MeshDescription mesh;
    mesh.vertices.resize(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i)
    {
      Vertex& v = mesh.vertices[i];
      // Lays the vertices out in rows of 317: vertex 1000 lands at x = 49, y = 3.
      v.position[0] = static_cast<float>(i % 317);
      v.position[1] = static_cast<float>(i / 317);
      v.normal[2] = -1.0f;
      v.tangent[0] = 1.0f;
    }
    // A sliding window of three vertices makes 99,998 triangles, or 299,994 indices. The bound i +
    // 2 keeps the last index at 99,999, inside the vertex array.
    for (uint32_t i = 0; i + 2 < kVertices; ++i)
      mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + 2});
    return Graphics::ModelFileWriter::MeshBytes(mesh);
  }();
  return bytes;
}

// The process id keeps two runs at the same time from overwriting or deleting each other's file.
std::string FilePath()
{
  return "/tmp/eh-model-bench-" + std::to_string(getpid()) + ".vbm";
}

void Reference_CopyBytes(benchmark::State& state)
{
  const std::vector<uint8_t>& bytes = FileBytes();
  // Allocated once outside the loop, so the reference is the bare copy without the cost of new
  // memory.
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state)
  {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Reference_ReadFile(benchmark::State& state)
{
  // The suffix keeps this file apart from the one Load_FileThroughManager writes.
  const std::string path = FilePath() + ".raw";
  std::string error;
  if (!Graphics::ModelFileWriter::SaveFile(path, FileBytes(), error))
  {
    state.SkipWithError(error.c_str());
    return;
  }
  // Declared outside the loop, so the same vector is handed to every read.
  std::vector<uint8_t> bytes;
  for (auto _ : state)
  {
    Graphics::ReadWholeFile(path, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes().size()));
}

void Load_FromMemory(benchmark::State& state)
{
  const std::vector<uint8_t>& bytes = FileBytes();
  for (auto _ : state)
  {
    // Created and destroyed within each pass, so the timing includes allocating and freeing the
    // loaded contents, which the copy reference doesn't pay for.
    Graphics::MeshFileContents contents;
    std::string error;
    if (!Graphics::MeshFileReader::Read(bytes.data(), bytes.size(), "bench.vbm", contents, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(contents.vertices.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Load_FileThroughManager(benchmark::State& state)
{
  const std::string path = FilePath();
  std::string error;
  if (!Graphics::ModelFileWriter::SaveFile(path, FileBytes(), error))
  {
    state.SkipWithError(error.c_str());
    return;
  }
  Graphics::ModelManager manager;
  for (auto _ : state)
  {
    Graphics::Model* model = manager.LoadMesh("bench", path);
    if (!model)
      state.SkipWithError("the file did not load");
    benchmark::DoNotOptimize(model);
    // Removal is kept off the clock, and it takes the model out by the name it was loaded under,
    // so each pass loads "bench" anew.
    state.PauseTiming();
    manager.RemoveModel("bench");
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes().size()));
}

BENCHMARK(Reference_CopyBytes);
BENCHMARK(Reference_ReadFile);
BENCHMARK(Load_FromMemory);
BENCHMARK(Load_FileThroughManager);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  // Prints the usual console lines, then stores the time under the benchmark's name; a later run
  // of the same name replaces the earlier one. Runs without iterations, such as skipped ones, are
  // left out, so they yield no ratio.
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.iterations > 0)
        m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  // The library calls this after the last run, when both times of each pair are known whatever
  // order they ran in.
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    Ratio("Load_FromMemory", "Reference_CopyBytes", "copying the file's bytes");
    Ratio("Load_FileThroughManager", "Reference_ReadFile", "reading the file into memory");
  }

private:
  // Prints nothing when either time is absent, as when a command-line filter leaves one out, or
  // when the reference is zero and can't be divided by. Both times must be in the same unit, which
  // holds while the benchmarks keep the default: 12 against 3 prints 4.00.
  void Ratio(const std::string& name, const std::string& reference, const char* what) const
  {
    const auto measured = m_Times.find(name);
    const auto base = m_Times.find(reference);
    if (measured == m_Times.end() || base == m_Times.end() || base->second <= 0.0)
      return;
    std::printf("%s: %.2f x the time of %s (%zu bytes)\n", name.c_str(),
                measured->second / base->second, what, FileBytes().size());
  }

  std::map<std::string, double> m_Times;
};
}

int main(int argc, char** argv)
{
  // Takes the library's own flags out of argv, and must come before the run for filters and the
  // like to apply.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
