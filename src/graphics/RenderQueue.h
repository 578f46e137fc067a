#pragma once
#include "graphics/QuadTree.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ParticleSystem;

namespace Graphics
{
class Drawable;
class GraphicsSpace;
class ShaderProgram;
struct ShaderSelection;
struct Texture;

// What the render queue keeps for one graphics space: its quad tree and its
// live particle systems (owned here, created and destroyed by the space).
struct SpaceRenderData
{
  GraphicsSpace* Space = nullptr;
  std::vector<std::unique_ptr<ParticleSystem>> ParticleSystems;
  QuadTree Tree;
  bool Visible = true;

  SpaceRenderData();
  ~SpaceRenderData();
};

// One frame's collection of what the 3D pipeline draws: the visible
// drawables of every space, filed by (model id, program id) for the
// deferred pass, a forward list sorted farthest first, and every space's
// particle systems.  Collect rebuilds the three once per frame.
class RenderQueue
{
public:
  struct Instance
  {
    Math::Matrix4x4 World;
    Drawable* Component = nullptr;
    // The drawable's instance texture (batches of a model only).
    const Texture* InstanceTexture = nullptr;
  };
  struct Batch
  {
    uint32_t ModelId = 0;
    // For a model, instances of one texture stand together, the textures in
    // the order they were first collected; the stages start a new draw where
    // the texture changes.
    std::vector<Instance> Instances;
  };
  struct ForwardRecord
  {
    Math::Matrix4x4 World;
    Drawable* Component = nullptr;
    uint32_t ModelId = 0;
    uint32_t ProgramId = 0;
    float DistanceSquared = 0.0f;
  };
  // (model id, program id), model first.
  using BatchKey = std::pair<uint32_t, uint32_t>;
  using BatchMap = std::map<BatchKey, Batch>;
  // Resolves a selection's program from its five stage names.
  using ProgramResolver = std::function<ShaderProgram*(const ShaderSelection&)>;

  RenderQueue() = default;
  ~RenderQueue();
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // A new record for the space (registration order is collection order).
  SpaceRenderData* AddSpace(GraphicsSpace* space);
  // Drops a space's record (the space is going away).
  void RemoveSpace(SpaceRenderData* record);
  const std::vector<std::unique_ptr<SpaceRenderData>>& GetSpaces() const { return m_Spaces; }

  // Rebuilds the batches, the forward list and the particle list for the
  // camera's view-projection matrix and position.
  void Collect(const Math::Matrix4x4& viewProjection, const Math::Point3D& cameraPosition);

  // Fills in a drawable's program when it is still missing: the resolver
  // (default: the graphics engine's shader manager) by the stage names.
  void RefreshProgram(ShaderSelection& selection) const;
  // Resolves the program from the stage names, counts the change and
  // clears the changed flag.
  void ResolveProgram(ShaderSelection& selection) const;
  void SetProgramResolver(ProgramResolver resolver) { m_Resolver = std::move(resolver); }

  const BatchMap& GetBatches() const { return m_Batches; }
  const std::list<ForwardRecord>& GetForwardList() const { return m_Forward; }
  const std::vector<ParticleSystem*>& GetParticles() const { return m_Particles; }

private:
  void InsertForward(ForwardRecord record);
  // Brings the instances of each texture together (a batch of one texture,
  // the common case, is left as it is).
  static void GroupByTexture(Batch& batch);

  BatchMap m_Batches;
  std::list<ForwardRecord> m_Forward;
  std::vector<ParticleSystem*> m_Particles;
  std::vector<std::unique_ptr<SpaceRenderData>> m_Spaces;
  ProgramResolver m_Resolver;
};
}
