// Calling a reflected method through Any values against calling it directly
// (the ratios to the direct calls of the same run are printed at the end).
#include "BenchRatios.h"
#include "app/TypeList.h"
#include "reflection/Reflection.h"

#include <benchmark/benchmark.h>

namespace
{
struct Mover
{
  float x = 1.0f, y = 2.0f, z = 3.0f;

  // Without noinline the compiler could fold the body into the loop of DirectCall, and the ratios
  // would compare Invoke with no call at all.
  __attribute__((noinline)) float Move(float dx, float dy, float dz)
  {
    // The position carries over from call to call. In DirectCall x starts at 1 and gains 0.5 a
    // pass until 8388608, where 0.5 is half the gap between floats and rounds away.
    x += dx;
    y += dy;
    z += dz;
    return x + y + z;
  }
  __attribute__((noinline)) static float Sum(float a, float b) { return a + b; }
};
}

// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// enclosing Meta, and before Find, whose call would otherwise instantiate the general template.
template <>
void Meta::Register<Mover>(Meta::Data& record)
{
  Meta::Registrar<Mover> r(record, "MoverBench");
  r.AddMethod("Move", &Mover::Move).SetExpose();
  r.AddStaticMethod("Sum", &Mover::Sum).SetExpose();
}

namespace
{
// Registers Mover on the first request, when its record has no class info yet. The name must be
// one registered above, as the result is dereferenced unchecked.
Meta::Method& Find(const char* name)
{
  Meta::Data& record = Meta::TypeOf<Mover>();
  if (!record.GetClassInfo())
    Meta::Register<Mover>(record);
  return *record.GetMethod(name);
}

void DirectCall(benchmark::State& state)
{
  Mover mover;
  float dx = 0.5f, dy = 0.25f, dz = 0.125f;
  for (auto _ : state)
  {
    // Makes the compiler treat dx as changed, so it cannot assume the same argument on each pass.
    benchmark::DoNotOptimize(dx);
    benchmark::DoNotOptimize(mover.Move(dx, dy, dz));
  }
}
BENCHMARK(DirectCall);

// Arguments prepared once, as a caller that keeps its argument list does.
void InvokeMemberThroughAny(benchmark::State& state)
{
  Meta::Method& move = Find("Move");
  Mover mover;
  Any dx(0.5f), dy(0.25f), dz(0.125f);
  // Holds pointers only, so the three values must outlive the loop.
  const std::vector<Any*> args{&dx, &dy, &dz};
  for (auto _ : state)
  {
    Any result = move.Invoke(AnyRef(mover), args);
    benchmark::DoNotOptimize(result.GetValue());
  }
}
BENCHMARK(InvokeMemberThroughAny);

// Arguments boxed on every call.
void InvokeMemberBoxingArguments(benchmark::State& state)
{
  Meta::Method& move = Find("Move");
  Mover mover;
  for (auto _ : state)
  {
    // Declared inside the loop so that boxing and building the argument list are timed too.
    Any dx(0.5f), dy(0.25f), dz(0.125f);
    Any result = move.Invoke(AnyRef(mover), {&dx, &dy, &dz});
    benchmark::DoNotOptimize(result.GetValue());
  }
}
BENCHMARK(InvokeMemberBoxingArguments);

void DirectStaticCall(benchmark::State& state)
{
  float a = 1.0f, b = 2.0f;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(Mover::Sum(a, b));
  }
}
BENCHMARK(DirectStaticCall);

void InvokeStaticThroughAny(benchmark::State& state)
{
  Meta::Method& sum = Find("Sum");
  Any a(1.0f), b(2.0f);
  const std::vector<Any*> args{&a, &b};
  for (auto _ : state)
  {
    Any result = sum.Invoke(args);
    benchmark::DoNotOptimize(result.GetValue());
  }
}
BENCHMARK(InvokeStaticThroughAny);

// The refused call: a wrong argument count costs only the check.
void InvokeWithWrongCount(benchmark::State& state)
{
  Meta::Method& move = Find("Move");
  Mover mover;
  Any dx(0.5f);
  // One argument where Move takes three.
  const std::vector<Any*> args{&dx};
  for (auto _ : state)
  {
    Any result = move.Invoke(AnyRef(mover), args);
    benchmark::DoNotOptimize(result.GetValue());
  }
}
BENCHMARK(InvokeWithWrongCount);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  // Each reflected way is paired with the direct call of the same function; InvokeWithWrongCount
  // has no counterpart and so no row.
  return BenchRatios::Run(argc, argv,
                          {
                            {"InvokeMemberThroughAny", "DirectCall", 5.0},
                            {"InvokeMemberBoxingArguments", "DirectCall", 0.0},
                            {"InvokeStaticThroughAny", "DirectStaticCall", 0.0},
                          });
}
