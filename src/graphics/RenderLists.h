#pragma once
#include "graphics/RenderQueue.h"

#include <functional>
#include <list>
#include <vector>

class ParticleSystem;

namespace Graphics
{
// What one frame draws, as the render queue collected it: the deferred
// batches by (model id, program id), the forward list farthest first, the
// particle systems, and the debug stage's draw of the debug channels.
using BatchMap = RenderQueue::BatchMap;
using DeferredBatch = RenderQueue::Batch;
using InstanceRecord = RenderQueue::Instance;
using ForwardRecord = RenderQueue::ForwardRecord;
using ForwardList = std::list<ForwardRecord>;
using ParticleList = std::vector<ParticleSystem*>;

// A drawable's draw modes (Drawable::GetDrawMode); any other value draws
// nothing.
constexpr int kDrawIndexed = 0;
constexpr int kDrawNotIndexed = 1;

struct FrameLists
{
  const BatchMap* Batches = nullptr;
  const ForwardList* Forward = nullptr;
  const ParticleList* Particles = nullptr;
  // Walks the debug channels (called every frame, so that the stage can let
  // its buffer go when no channel is on).
  std::function<void()> DrawDebug;
  // Some debug channel is on.
  bool DebugVisible = false;
};

// The program a drawable draws with: resolved first when it is still missing
// (the render queue's refresh).
ShaderProgram* RefreshProgram(Drawable& drawable);
}
