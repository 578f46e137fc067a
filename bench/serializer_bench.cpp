// Reading and writing a large archetype-like file in the text object format:
// thousands of component blocks with numbers, strings, math values, lists and
// nested objects.  Throughput is reported in bytes per second, and printed at
// the end beside the goals and beside a reference measured in the same run:
// a plain pass over the same bytes (a hash of every byte), so that a loaded
// machine shows in the reference as well.
#include "app/TypeList.h"
#include "engine/Component.h"
#include "math/Color.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"
#include "reflection/Reflection.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Shape
{
  float m_Radius = 1.0f;
  float m_Height = 2.0f;
};

class Body : public Component
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Body>(*this); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Body>(); }

  float m_Mass = 1.0f;
  int m_Group = 0;
  bool m_Ghost = false;
  std::string m_Mesh = "Models\\Crate.bin";
  Math::Vector3D m_Position;
  Math::Color m_Tint;
  Math::Quaternion m_Rotation;
  std::vector<int> m_Collides;
  std::vector<std::string> m_Tags;
  Shape m_Shape;
};

template <class T>
Meta::Data& Fill(const std::string& name)
{
  Meta::Data& record = Meta::TypeOf<T>();
  record.Init(name, static_cast<std::uint32_t>(sizeof(T)), Meta::DerivedClassInfo<T>::Instance(),
              false, false);
  return record;
}

template <class C, class T>
void Add(Meta::Data& record, const std::string& name, T C::*field)
{
  record.AddMember(Meta::MemberD_class<C, T>::Create(name, field)).SetSerialize();
}

void RegisterBenchTypes()
{
  Meta::Data& shape = Fill<Shape>("BenchShape");
  Add(shape, "m_Radius", &Shape::m_Radius);
  Add(shape, "m_Height", &Shape::m_Height);

  Meta::Data& body = Fill<Body>("BenchBody");
  body.AddParent(&Meta::TypeOf<Component>());
  Add(body, "m_Mass", &Body::m_Mass);
  Add(body, "m_Group", &Body::m_Group);
  Add(body, "m_Ghost", &Body::m_Ghost);
  Add(body, "m_Mesh", &Body::m_Mesh);
  Add(body, "m_Position", &Body::m_Position);
  Add(body, "m_Tint", &Body::m_Tint);
  Add(body, "m_Rotation", &Body::m_Rotation);
  Add(body, "m_Collides", &Body::m_Collides);
  Add(body, "m_Tags", &Body::m_Tags);
  Add(body, "m_Shape", &Body::m_Shape);
}

// Objects that differ from the default in every entry.
std::vector<Body> MakeBodies(int count)
{
  std::vector<Body> bodies(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
  {
    Body& body = bodies[static_cast<std::size_t>(i)];
    body.m_Mass = 1.5f + static_cast<float>(i) * 0.25f;
    body.m_Group = i % 7;
    body.m_Ghost = i % 2 == 0;
    body.m_Mesh = "Models\\Crate" + std::to_string(i) + ".bin";
    body.m_Position = Math::Vector3D(static_cast<float>(i), 2.5f, -3.75f);
    body.m_Tint = Math::Color(0.5f, 0.25f, 1.0f, 1.0f);
    body.m_Rotation = Math::Quaternion::CreateFromEuler(10.0f, static_cast<float>(i % 360), 0.0f);
    body.m_Collides = {1, 2, 3, i};
    body.m_Tags = {"crate", "solid", "level" + std::to_string(i % 10)};
    body.m_Shape.m_Radius = 0.75f;
    body.m_Shape.m_Height = static_cast<float>(i % 5);
  }
  return bodies;
}

constexpr int kBodies = 10000;

const std::vector<Body>& Bodies()
{
  static const std::vector<Body> bodies = MakeBodies(kBodies);
  return bodies;
}

void WriteBodies(Util::Serializer& serializer)
{
  const Body reference;
  for (const Body& body : Bodies())
    serializer.Write<Component>("BenchBody", body, reference, false, false);
}

std::string FilePath()
{
  return "/tmp/eh-serializer-bench-" + std::to_string(getpid()) + ".txt";
}

std::size_t FileSize(const std::string& path)
{
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<std::size_t>(in.tellg());
}

// The best throughput (bytes per second) of each benchmark in this run.
std::map<std::string, double> g_Throughput;

void Record(const std::string& name, double bytes, double seconds)
{
  if (seconds <= 0.0)
    return;
  double& best = g_Throughput[name];
  best = std::max(best, bytes / seconds);
}

// Throughput is taken on the processor time of the program (as the
// benchmark library's counters do), so waiting for the disk to store a
// written file does not count.
double ProcessorSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void WriteFile(benchmark::State& state)
{
  const std::string path = FilePath();
  const double start = ProcessorSeconds();
  for (auto _ : state)
  {
    Util::Serializer serializer;
    serializer.OpenWrite(path);
    WriteBodies(serializer);
    serializer.Close();
  }
  const double seconds = ProcessorSeconds() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
  Record("WriteFile", double(state.iterations()) * double(FileSize(path)), seconds);
  std::remove(path.c_str());
}
BENCHMARK(WriteFile)->Unit(benchmark::kMillisecond);

void WriteMemory(benchmark::State& state)
{
  std::size_t bytes = 0;
  const double start = ProcessorSeconds();
  for (auto _ : state)
  {
    Util::Serializer serializer;
    serializer.OpenWriteText("bench");
    WriteBodies(serializer);
    bytes = serializer.GetText().size();
  }
  const double seconds = ProcessorSeconds() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  Record("WriteMemory", double(state.iterations()) * double(bytes), seconds);
}
BENCHMARK(WriteMemory)->Unit(benchmark::kMillisecond);

// Reads the file the way the archetype reader does: a type name, then its block.
void ReadFile(benchmark::State& state)
{
  const std::string path = FilePath();
  {
    Util::Serializer serializer;
    serializer.OpenWrite(path);
    WriteBodies(serializer);
  }
  std::size_t read = 0;
  const double start = ProcessorSeconds();
  for (auto _ : state)
  {
    Util::Serializer serializer;
    serializer.OpenRead(path);
    std::string typeName;
    read = 0;
    while (serializer.stream >> typeName)
    {
      Body body;
      serializer.ReadObject(body);
      ++read;
    }
    benchmark::DoNotOptimize(read);
  }
  const double seconds = ProcessorSeconds() - start;
  if (read != Bodies().size())
    state.SkipWithError("not every block was read back");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
  Record("ReadFile", double(state.iterations()) * double(FileSize(path)), seconds);
  std::remove(path.c_str());
}
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);

// The reference: one pass over the bytes of the same text in memory (a
// 64-bit FNV-1a hash of each byte), what any reader costs at the least.
void ReferencePass(benchmark::State& state)
{
  std::string text;
  {
    Util::Serializer serializer;
    serializer.OpenWriteText("bench");
    WriteBodies(serializer);
    text = serializer.GetText();
  }
  const double start = ProcessorSeconds();
  for (auto _ : state)
  {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text)
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    benchmark::DoNotOptimize(hash);
  }
  const double seconds = ProcessorSeconds() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  Record("ReferencePass", double(state.iterations()) * double(text.size()), seconds);
}
BENCHMARK(ReferencePass)->Unit(benchmark::kMillisecond);

void PrintThroughput()
{
  const double reference = g_Throughput["ReferencePass"];
  std::printf("\n%-14s %10s %8s %22s\n", "benchmark", "MiB/s", "goal", "ratio to reference pass");
  const struct
  {
    const char* Name;
    double Goal;
  } rows[] = {{"ReadFile", 150.0}, {"WriteFile", 100.0}, {"WriteMemory", 100.0}};
  for (const auto& row : rows)
  {
    const double speed = g_Throughput[row.Name] / 1048576.0;
    std::printf("%-14s %10.1f %7.0f  %21.3f%s\n", row.Name, speed, row.Goal,
                reference > 0.0 ? g_Throughput[row.Name] / reference : 0.0,
                speed < row.Goal ? "  (below the goal)" : "");
  }
  std::printf("%-14s %10.1f\n", "ReferencePass", reference / 1048576.0);
}
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  RegisterBenchTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintThroughput();
  benchmark::Shutdown();
  return 0;
}
