/*
 * Turns the registered spaces into the three collections a frame draws from. Collect culls the
 * quad tree of a visible space against the camera's frustum, gives a drawable without a program
 * the chance to get one, and sends it to the sorted forward list or to a deferred batch. The
 * collections hold raw pointers to drawables, textures and particle systems, so they must not be
 * used once those objects are gone. The program lookup writes into the drawable's own
 * ShaderSelection, which is how its result lasts beyond the frame.
 */
#include "graphics/RenderQueue.h"

#include "graphics/Drawable.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleSystem.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "math/Frustum.h"

#include <algorithm>

namespace Graphics
{
// Defaulted here and not in the header, which only forward-declares ParticleSystem: destroying the
// unique_ptr elements needs the complete type.
SpaceRenderData::SpaceRenderData() = default;
SpaceRenderData::~SpaceRenderData() = default;

RenderQueue::~RenderQueue()
{
  // The spaces that outlive the queue must not reach their records.
  for (const auto& record : m_Spaces)
    if (record->Space)
      record->Space->DetachRenderRecord();
}

SpaceRenderData* RenderQueue::AddSpace(GraphicsSpace* space)
{
  // A separate allocation per record keeps the returned pointer good when the vector grows or
  // other records are erased.
  m_Spaces.push_back(std::make_unique<SpaceRenderData>());
  m_Spaces.back()->Space = space;
  return m_Spaces.back().get();
}

void RenderQueue::RemoveSpace(SpaceRenderData* record)
{
  // The collections may still name the record's systems until the next Collect.
  if (!record)
    return;
  // This must come before the erase below, which destroys the record and its systems and would
  // leave their raw pointers in m_Particles dangling.
  for (const auto& system : record->ParticleSystems)
    m_Particles.erase(std::remove(m_Particles.begin(), m_Particles.end(), system.get()),
                      m_Particles.end());
  m_Spaces.erase(std::remove_if(m_Spaces.begin(), m_Spaces.end(),
                                [record](const std::unique_ptr<SpaceRenderData>& entry) {
                                  return entry.get() == record;
                                }),
                 m_Spaces.end());
}

void RenderQueue::ResolveProgram(ShaderSelection& selection) const
{
  if (m_Resolver)
    selection.Program = m_Resolver(selection);
  else
    selection.Program = GraphicsEngine::Get().GetShaderManager().GetShaderProgram(
      selection.Vertex, selection.Geometry, selection.Hull, selection.Domain, selection.Pixel);
  // Counted and cleared even when the lookup gave null. RefreshProgram then leaves the selection
  // alone until something sets Changed again, so a missing program is not looked up every frame.
  ++selection.ChangeCount;
  selection.Changed = false;
}

void RenderQueue::RefreshProgram(ShaderSelection& selection) const
{
  // A program already set stays, even when new names are waiting: the
  // space's next update resolves those.
  if (!selection.Program && selection.Changed)
    ResolveProgram(selection);
}

void RenderQueue::InsertForward(ForwardRecord record)
{
  // Farthest first; equal distances keep their collection order.
  auto at = std::find_if(m_Forward.begin(), m_Forward.end(), [&record](const ForwardRecord& other) {
    // The strict comparison stops at the first nearer record, behind those of equal distance:
    // inserting 9 into 25, 9, 4 puts it between the old 9 and the 4.
    return other.DistanceSquared < record.DistanceSquared;
  });
  m_Forward.insert(at, record);
}

void RenderQueue::Collect(const Math::Matrix4x4& viewProjection,
                          const Math::Point3D& cameraPosition)
{
  const Math::Frustum frustum(viewProjection);
  // Emptied but kept in the map, so that a batch which fills again reuses its vector's memory; the
  // last loop drops those that stayed empty.
  for (auto& entry : m_Batches)
    entry.second.Instances.clear();
  m_Forward.clear();
  m_Particles.clear();

  for (const auto& record : m_Spaces)
  {
    if (!record->Visible)
      continue;
    for (const QuadTree::Entry* entry : record->Tree.GetObjectsInFrustum(frustum))
    {
      Drawable* component = entry->Component;
      if (!component)
        continue;
      const Math::Matrix4x4 world =
        Math::MatrixTransformation(entry->Position, entry->Scale, entry->Rotation);
      ShaderSelection& selection = component->GetShaderSelection();
      RefreshProgram(selection);
      const ShaderProgram* program = selection.Program;
      // A drawable whose program is still missing files under program id 0 in the batches, since
      // the forward branch needs a program to ask.
      const uint32_t programId = program ? program->GetId() : 0u;
      if (program && program->IsForward())
      {
        // The fourth row of the world matrix holds the translation, so the distance is measured
        // from the object's origin, not from its nearest point.
        const Math::Point3D at(world.m[3][0], world.m[3][1], world.m[3][2]);
        InsertForward({world, component, component->GetModelId(), programId,
                       at.DistanceSquared(cameraPosition)});
        continue;
      }
      const uint32_t modelId = component->GetModelId();
      Batch& batch = m_Batches[BatchKey(modelId, programId)];
      batch.ModelId = modelId;
      // Drawables without a model are drawn one by one: their texture
      // never splits a draw.
      batch.Instances.push_back(
        {world, component, modelId != 0 ? component->GetInstanceTexture() : nullptr});
    }
    for (const auto& system : record->ParticleSystems)
      m_Particles.push_back(system.get());
  }

  // Erasing here also guarantees GroupByTexture a batch with at least one instance, which its call
  // to front() needs.
  for (auto entry = m_Batches.begin(); entry != m_Batches.end();)
  {
    if (entry->second.Instances.empty())
      entry = m_Batches.erase(entry);
    else
    {
      if (entry->second.ModelId != 0)
        GroupByTexture(entry->second);
      ++entry;
    }
  }
}

// Textures A, B, A, C, B become A, A, B, B, C. A null texture counts as a texture of its own and
// gets its own group.
void RenderQueue::GroupByTexture(Batch& batch)
{
  std::vector<Instance>& instances = batch.Instances;
  const Texture* first = instances.front().InstanceTexture;
  const auto other = std::find_if(instances.begin(), instances.end(), [first](const Instance& i) {
    return i.InstanceTexture != first;
  });
  if (other == instances.end())
    return;
  // One group a texture, in the order the textures first appear; each group
  // keeps its collection order.
  std::vector<const Texture*> textures;
  std::vector<std::vector<Instance>> groups;
  for (const Instance& instance : instances)
  {
    auto at = std::find(textures.begin(), textures.end(), instance.InstanceTexture);
    if (at == textures.end())
    {
      textures.push_back(instance.InstanceTexture);
      groups.emplace_back();
      // The push_back may have moved the vector's storage, so the iterator is taken anew before it
      // is turned into a group index.
      at = textures.end() - 1;
    }
    groups[static_cast<size_t>(at - textures.begin())].push_back(instance);
  }
  instances.clear();
  for (const std::vector<Instance>& group : groups)
    instances.insert(instances.end(), group.begin(), group.end());
}
}
