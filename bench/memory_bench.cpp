// Small-object churn: the pooled memory manager against plain malloc (the
// ratios to malloc in the same run are printed at the end).
// A ring of live objects is kept; every step frees one and allocates another
// of a size drawn from a small-object mix, as component and event churn does.
// The same churn without the sizes above 1024 bytes shows the fixed-size
// pools alone (malloc is slower on the larger sizes than the first-fit pool).
#include "BenchRatios.h"
#include "core/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr std::size_t kLive = 4096;
constexpr std::size_t kSteps = 1 << 16;

// The sizes of the churn: mostly tiny objects, some medium ones, a few above
// the fixed classes.
std::vector<std::size_t> DrawSizes()
{
  std::mt19937 random(7);
  std::discrete_distribution<int> kind({60, 30, 8, 2});
  std::vector<std::size_t> drawn(kSteps);
  for (std::size_t& size : drawn)
  {
    switch (kind(random))
    {
    case 0: size = 8 + random() % 25; break;
    case 1: size = 33 + random() % 96; break;
    case 2: size = 129 + random() % 896; break;
    default: size = 1025 + random() % 4000; break;
    }
  }
  return drawn;
}

enum class Mix
{
  All,
  // Only the sizes of the fixed classes (up to 1024 bytes): the sizes above
  // them become tiny ones, so the pool's lock-free paths are measured alone.
  FixedOnly,
};

const std::vector<std::size_t>& Sizes(Mix mix)
{
  static const std::vector<std::size_t> all = DrawSizes();
  static const std::vector<std::size_t> fixedOnly = [] {
    std::vector<std::size_t> sizes = all;
    for (std::size_t& size : sizes)
    {
      if (size > 1024)
        size = 8 + size % 25;
    }
    return sizes;
  }();
  return mix == Mix::All ? all : fixedOnly;
}

template <typename Allocate, typename Release>
void Churn(benchmark::State& state, Mix mix, Allocate allocate, Release release)
{
  const std::vector<std::size_t>& sizes = Sizes(mix);
  std::vector<void*> live(kLive, nullptr);
  std::size_t step = 0;
  for (void*& p : live)
    p = allocate(sizes[step++ % kSteps]);
  for (auto _ : state)
  {
    const std::size_t slot = step % kLive;
    release(live[slot]);
    live[slot] = allocate(sizes[step % kSteps]);
    benchmark::DoNotOptimize(live[slot]);
    ++step;
  }
  for (void* p : live)
    release(p);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void PooledChurn(benchmark::State& state, Mix mix)
{
  Engine::MemoryManager manager;
  Churn(
    state, mix, [&](std::size_t size) { return manager.Allocate(size); },
    [&](void* p) { manager.Release(p); });
}

void MallocChurn(benchmark::State& state, Mix mix)
{
  Churn(
    state, mix, [](std::size_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

// The program's own path: operator new and delete through the global manager
// (plain malloc in builds with EMBERHOLLOW_SYSTEM_MALLOC).
void OperatorNewChurn(benchmark::State& state)
{
  Churn(
    state, Mix::All, [](std::size_t size) { return ::operator new(size); },
    [](void* p) { ::operator delete(p); });
}
}

BENCHMARK_CAPTURE(PooledChurn, , Mix::All)->Name("PooledChurn");
BENCHMARK_CAPTURE(MallocChurn, , Mix::All)->Name("MallocChurn");
BENCHMARK(OperatorNewChurn);
BENCHMARK_CAPTURE(PooledChurn, , Mix::FixedOnly)->Name("PooledFixedSizeChurn");
BENCHMARK_CAPTURE(MallocChurn, , Mix::FixedOnly)->Name("MallocFixedSizeChurn");

int main(int argc, char** argv)
{
  return BenchRatios::Run(argc, argv,
                          {
                            {"PooledChurn", "MallocChurn", 1.0},
                            {"OperatorNewChurn", "MallocChurn", 0.0},
                            {"PooledFixedSizeChurn", "MallocFixedSizeChurn", 0.0},
                          });
}
