#include "physics/ColliderDebugDraw.h"

namespace Physics
{
namespace
{
DebugDrawTarget* g_Target = nullptr;
}

DebugDrawTarget* GetDebugDrawTarget()
{
  return g_Target;
}

DebugDrawTarget* SetDebugDrawTarget(DebugDrawTarget* target)
{
  DebugDrawTarget* previous = g_Target;
  g_Target = target;
  return previous;
}
}
