/*
 * Keeps one triangle mesh on the CPU, makes GPU buffers from it, sets those on a device context
 * and tests rays against its triangles. The vertex and index lists are filled first through the
 * accessors; CreateVertexBuffer and CreateIndexBuffer then make immutable buffers from them, which
 * later changes to the lists do not reach. Bind hands the buffers to a context, while RayIntersect
 * reads only the CPU lists and so needs no device.
 */
#include "graphics/Model.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <cfloat>
#include <cmath>

namespace Graphics
{
namespace
{
struct Vec3
{
  float x, y, z;
};

Vec3 Sub(const float* a, const float* b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The order of the operands matters: swapping them negates the result, and with it the signs
// RayIntersect works with.
Vec3 Cross(const Vec3& a, const Vec3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
}

Model::Model(uint32_t id) : m_Id(id) {}

Model::~Model()
{
  m_Indices.clear();
  m_Skeleton = Skeleton();
  m_Vertices.clear();
  m_IndexBuffer.reset();
  m_VertexBuffer.reset();
}

bool Model::CreateVertexBuffer(Platform::Gpu::Device& device)
{
  // Dropping the earlier buffer first means a failure leaves null, not a buffer of old vertices.
  m_VertexBuffer.reset();
  Platform::Gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(sizeof(Vertex) * m_Vertices.size());
  desc.Usage = Platform::Gpu::Usage::Immutable;
  desc.BindFlags = Platform::Gpu::BindFlag::VertexBuffer;
  Platform::Gpu::SubresourceData data;
  data.pSysMem = m_Vertices.data();
  // An empty list never reaches the device and returns false. Four vertices of 72 bytes would ask
  // for 288 bytes.
  if (!m_Vertices.empty())
    m_VertexBuffer = device.CreateBuffer(desc, &data);
  return m_VertexBuffer != nullptr;
}

bool Model::CreateIndexBuffer(Platform::Gpu::Device& device)
{
  // Unlike an empty vertex list, an empty index list counts as success.
  if (m_Indices.empty())
    return true;
  m_IndexBuffer.reset();
  Platform::Gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(sizeof(uint32_t) * m_Indices.size());
  desc.Usage = Platform::Gpu::Usage::Immutable;
  desc.BindFlags = Platform::Gpu::BindFlag::IndexBuffer;
  Platform::Gpu::SubresourceData data;
  data.pSysMem = m_Indices.data();
  m_IndexBuffer = device.CreateBuffer(desc, &data);
  return m_IndexBuffer != nullptr;
}

uint32_t Model::Bind(Platform::Gpu::DeviceContext& context) const
{
  const uint32_t stride = sizeof(Vertex);
  const uint32_t offset = 0;
  context.IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
  // Without indices the context keeps whatever index buffer was set before; the returned 0 tells
  // the caller there is nothing indexed to draw.
  if (!m_Indices.empty())
    context.IASetIndexBuffer(m_IndexBuffer, Platform::Gpu::Format::R32_UInt, 0);
  return GetIndexCount();
}

uint32_t Model::Bind() const
{
  // The count comes back even when nothing could be bound, so it is no sign of success.
  if (!GraphicsEngine::Exists())
    return GetIndexCount();
  const std::shared_ptr<Platform::Gpu::DeviceContext> context =
    GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return GetIndexCount();
  return Bind(*context);
}

bool Model::RayIntersect(float& distance, const Math::Point3D& origin,
                         const Math::Vector3D& direction) const
{
  distance = FLT_MAX;
  bool hit = false;
  const Vec3 d = {direction.x, direction.y, direction.z};
  const float o[3] = {origin.x, origin.y, origin.z};
  const size_t vertexCount = m_Vertices.size();
  // Whole triangles only: a trailing one or two indices are no triangle.
  for (size_t k = 0; k + 2 < m_Indices.size(); k += 3)
  {
    const uint32_t i0 = m_Indices[k], i1 = m_Indices[k + 1], i2 = m_Indices[k + 2];
    // The lists can be filled with unchecked indices through the accessors, so a bad triangle is
    // skipped here before its vertices are read.
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
      continue;
    const float* p0 = m_Vertices[i0].position;
    const Vec3 e1 = Sub(m_Vertices[i1].position, p0);
    const Vec3 e2 = Sub(m_Vertices[i2].position, p0);
    const Vec3 s = Sub(o, p0);
    // Moeller-Trumbore test: t is the distance along the ray, u and v are the weights of the
    // second and third corner. For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.25,-1) and
    // direction (0,0,1), the determinant is -1, t is 1 and u and v are 0.25: a hit.
    const Vec3 q = Cross(s, e1);
    const Vec3 p = Cross(d, e2);
    const float determinant = Dot(p, e1);
    // A zero-area triangle (or a ray in its plane) has no single hit; the
    // division would give values no comparison below rejects.
    if (determinant == 0.0f || !std::isfinite(determinant))
      continue;
    const float f = 1.0f / determinant;
    const float t = Dot(q, e2) * f;
    const float u = Dot(s, p) * f;
    const float v = Dot(d, q) * f;
    // A tiny determinant passes the test above, yet its reciprocal can overflow to infinity and
    // turn a product into NaN. Comparisons with NaN are false, so the rejections below would let
    // it through as a hit.
    if (!std::isfinite(t) || !std::isfinite(u) || !std::isfinite(v))
      continue;
    if (u < 0.0f || v < 0.0f || u + v > 1.0f || t > distance)
      continue;
    distance = t;
    hit = true;
  }
  return hit;
}
}
