// Matrix products and point transforms of the engine's math types against
// GLM's equivalents.  Our row-vector a * b is GLM's column-vector b * a, and
// both store the same sixteen floats, so each pair computes the same result.
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "math/Matrix4x4.h"
#include "math/Quaternion.h"

namespace
{
// Elements handled per pass of each timed loop. The input builders produce exactly this many and
// the item counts multiply by it, so the two must stay in step.
constexpr int kBatch = 1024;

// Gives every matrix a different position, shape and rotation: i = 1000 passes the point (1000,
// -500, 2) and the vector (2, 1, 0.5).
std::vector<Math::Matrix4x4> EngineMatrices()
{
  std::vector<Math::Matrix4x4> matrices;
  for (int i = 0; i < kBatch; ++i)
  {
    const float f = static_cast<float>(i);
    matrices.push_back(Math::MatrixTransformation(
      Math::Point3D(f, -f * 0.5f, 2.0f), Math::Vector3D(1.0f + f * 0.001f, 1.0f, 0.5f),
      Math::Quaternion::CreateFromEuler(f * 0.1f, f * 0.2f, f * 0.3f)));
  }
  return matrices;
}

// Copies the sixteen floats in stored order with no transpose; the change of convention is made by
// swapping the operands at each multiplication.
std::vector<glm::mat4> GlmMatrices(const std::vector<Math::Matrix4x4>& engine)
{
  std::vector<glm::mat4> matrices;
  for (const Math::Matrix4x4& m : engine)
    matrices.push_back(glm::make_mat4(m.Data()));
  return matrices;
}

// View stands left of projection because a row vector meets the left factor first. The GLM
// benchmarks load these same floats, so both sides share one camera.
const Math::Matrix4x4 kViewProjection =
  Math::MatrixLookAt(Math::Point3D(3, 4, 5), Math::Point3D(), Math::Vector3D(0, 1, 0)) *
  Math::MatrixPerspectiveFov(1.0f, 1.5f, 0.1f, 100.0f);

void MatrixMultiplyEngine(benchmark::State& state)
{
  const std::vector<Math::Matrix4x4> world = EngineMatrices();
  std::vector<Math::Matrix4x4> out(world.size());
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < world.size(); ++i)
      out[i] = Math::MatrixMultiply(world[i], kViewProjection);
    // Makes the results count as used and the memory as written, so the compiler can't drop the
    // multiplications or carry them over between passes.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void MatrixMultiplyGlm(benchmark::State& state)
{
  const std::vector<glm::mat4> world = GlmMatrices(EngineMatrices());
  const glm::mat4 viewProjection = glm::make_mat4(kViewProjection.Data());
  std::vector<glm::mat4> out(world.size());
  for (auto _ : state)
  {
    // The operands are reversed from the engine's call, which gives the same product under column
    // vectors.
    for (std::size_t i = 0; i < world.size(); ++i)
      out[i] = viewProjection * world[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The points run along a straight line from (0, 0, 1) to about (10.23, -20.46, -2.07) at i = 1023.
std::vector<Math::Point3D> Points()
{
  std::vector<Math::Point3D> points;
  for (int i = 0; i < kBatch; ++i)
  {
    const float f = static_cast<float>(i);
    points.emplace_back(f * 0.01f, -f * 0.02f, 1.0f - f * 0.003f);
  }
  return points;
}

void TransformPointEngine(benchmark::State& state)
{
  const std::vector<Math::Point3D> points = Points();
  std::vector<Math::Point3D> out(points.size());
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < points.size(); ++i)
      out[i] = Math::MatrixTransformPoint(kViewProjection, points[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void TransformPointGlm(benchmark::State& state)
{
  // Converted before the loop, so the timing covers only the transform.
  std::vector<glm::vec3> points;
  for (const Math::Point3D& p : Points())
    points.emplace_back(p.x, p.y, p.z);
  const glm::mat4 viewProjection = glm::make_mat4(kViewProjection.Data());
  std::vector<glm::vec3> out(points.size());
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < points.size(); ++i)
    {
      const glm::vec4 clip = viewProjection * glm::vec4(points[i], 1.0f);
      // The perspective divide has to be written out here, since a GLM matrix product leaves the
      // result homogeneous. The points start about 6.4 units in front of the eye and get farther
      // away, so w doesn't come near zero.
      out[i] = glm::vec3(clip) / clip.w;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void RotateVectorEngine(benchmark::State& state)
{
  const Math::Quaternion q = Math::Quaternion::CreateFromEuler(10, 20, 30);
  const std::vector<Math::Point3D> points = Points();
  std::vector<Math::Vector3D> out(points.size());
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < points.size(); ++i)
      out[i] = q.RotateVector(points[i].ToVector());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void RotateVectorGlm(benchmark::State& state)
{
  // Built by the engine from the same angles as in RotateVectorEngine, so differing Euler
  // conventions can't make the two rotations differ.
  const Math::Quaternion engine = Math::Quaternion::CreateFromEuler(10, 20, 30);
  // This GLM constructor takes w first; passing x first would give another rotation.
  const glm::quat q(engine.w, engine.x, engine.y, engine.z);
  std::vector<glm::vec3> points;
  for (const Math::Point3D& p : Points())
    points.emplace_back(p.x, p.y, p.z);
  std::vector<glm::vec3> out(points.size());
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < points.size(); ++i)
      out[i] = q * points[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
}

BENCHMARK(MatrixMultiplyEngine);
BENCHMARK(MatrixMultiplyGlm);
BENCHMARK(TransformPointEngine);
BENCHMARK(TransformPointGlm);
BENCHMARK(RotateVectorEngine);
BENCHMARK(RotateVectorGlm);

BENCHMARK_MAIN();
