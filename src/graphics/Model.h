#pragma once
#include "graphics/Skeleton.h"
#include "graphics/Vertex.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <vector>

namespace Platform
{
namespace Gpu
{
class Device;
class DeviceContext;
}
}

namespace Graphics
{
// A triangle mesh: its vertices and 32-bit indices (three per triangle, a
// triangle list) kept on the CPU, the immutable GPU buffers made from them,
// and its skeleton with the animation clips (no bones and an identity root
// transform for static models).  Models are owned by the model manager and
// do not change after they are made.
class Model
{
public:
  explicit Model(uint32_t id);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  uint32_t GetId() const { return m_Id; }
  const std::vector<Vertex>& GetVertices() const { return m_Vertices; }
  std::vector<Vertex>& GetVertices() { return m_Vertices; }
  const std::vector<uint32_t>& GetIndices() const { return m_Indices; }
  std::vector<uint32_t>& GetIndices() { return m_Indices; }
  const Skeleton& GetSkeleton() const { return m_Skeleton; }
  Skeleton& GetSkeleton() { return m_Skeleton; }
  const std::vector<Bone>& GetBones() const { return m_Skeleton.m_Bones; }
  const std::vector<AnimationClip>& GetClips() const { return m_Skeleton.m_Clips; }
  const Math::Matrix4x4& GetRootTransform() const { return m_Skeleton.m_RootTransform; }
  uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_Indices.size()); }

  // Immutable buffers of the vertex list (72 bytes a vertex) and of the
  // index list (none for an empty list).  False when the device made no
  // buffer (the buffer stays null, and the model draws nothing); a model
  // without vertices cannot have a vertex buffer.  The model's owner reports
  // the failure, naming the model.
  bool CreateVertexBuffer(Platform::Gpu::Device& device);
  bool CreateIndexBuffer(Platform::Gpu::Device& device);
  const Platform::Gpu::BufferPtr& GetVertexBuffer() const { return m_VertexBuffer; }
  const Platform::Gpu::BufferPtr& GetIndexBuffer() const { return m_IndexBuffer; }

  // Sets the vertex buffer in input slot 0 (stride 72, offset 0) and, when
  // there are indices, the index buffer (32-bit) on the context.  Sets no
  // topology and draws nothing; returns the index count.
  uint32_t Bind(Platform::Gpu::DeviceContext& context) const;
  // The same on the graphics engine's immediate context (nothing when it has
  // none).
  uint32_t Bind() const;

  // The nearest hit of an object-space ray with the triangles, both sides
  // counting.  `distance` is in units of the direction's length and may be
  // negative when the triangle lies behind the origin; it stays at the
  // largest float (3.4028235e38) when nothing is hit.  Of equal distances the
  // later triangle wins.  Degenerate (zero-area) triangles and triangles with
  // indices past the vertices are never hit.
  bool RayIntersect(float& distance, const Math::Point3D& origin,
                    const Math::Vector3D& direction) const;

private:
  Platform::Gpu::BufferPtr m_VertexBuffer;
  Platform::Gpu::BufferPtr m_IndexBuffer;
  uint32_t m_Id;
  std::vector<Vertex> m_Vertices;
  Skeleton m_Skeleton;
  std::vector<uint32_t> m_Indices;
};
}
