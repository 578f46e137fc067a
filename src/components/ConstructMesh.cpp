/*
 * Shows a model in part by keeping a count of the indices to draw, three to a face, and tints
 * faces as they appear. SetModel takes a copy of the vertices and makes a writable buffer for it,
 * while the index buffer remains the model's own. SetPercent and the face methods set the count;
 * CompleteMesh also writes a colour into the copy and sends it to the buffer through Upload.
 */
#include "components/ConstructMesh.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<Component> ConstructMesh::Clone() const
{
  return std::make_unique<ConstructMesh>(*this);
}

const Meta::Data* ConstructMesh::GetType() const
{
  return &Meta::TypeOf<ConstructMesh>();
}

void ConstructMesh::Initialize()
{
  Mesh::Initialize();
  m_Shader.SetVertex("constructLightVertex");
  m_Shader.SetPixel("BaseConstructPixel");
  // SetPercent multiplies this total, so it has to be set first. The mesh starts with no face
  // shown, whatever percentage it held before.
  m_TotalIndices = m_Model ? m_Model->GetIndexCount() : 0u;
  m_DrawMode = 0;
  SetPercent(0.0f);
}

void ConstructMesh::SetModel(const std::string& name)
{
  Mesh::SetModel(name);
  m_Vertices = m_Model ? m_Model->GetVertices() : std::vector<Vertex>();
  m_VertexBuffer.reset();
  m_IndexBuffer = m_Model ? m_Model->GetIndexBuffer() : nullptr;
  m_TotalIndices = m_Model ? m_Model->GetIndexCount() : 0u;
  // Without a device the vertex copy and the total are still in place; the buffer stays null, and
  // Upload returns at once in that state.
  if (!Graphics::GraphicsEngine::Exists() || !Graphics::GraphicsEngine::Get().GetDevice())
    return;
  Platform::Gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(sizeof(Vertex) * m_Vertices.size());
  desc.Usage = Platform::Gpu::Usage::Dynamic;
  desc.BindFlags = Platform::Gpu::BindFlag::VertexBuffer;
  desc.CPUAccessFlags = Platform::Gpu::CpuAccess::Write;
  if (!m_Vertices.empty())
    m_VertexBuffer = Graphics::GraphicsEngine::Get().GetDevice()->CreateBuffer(desc, nullptr);
  if (!m_VertexBuffer)
  {
    EH_ERROR("Failed To Create Vertex Buffer");
    return;
  }
  Upload();
}

void ConstructMesh::Upload()
{
  if (!m_VertexBuffer || m_Vertices.empty() || !Graphics::GraphicsEngine::Exists())
    return;
  const auto context = Graphics::GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  Platform::Gpu::MappedSubresource mapped;
  if (!context->Map(m_VertexBuffer, 0, Platform::Gpu::MapType::WriteDiscard, 0, &mapped))
    return;
  // WriteDiscard gives up the buffer's old contents, so the whole array is copied even when few
  // vertices changed.
  std::memcpy(mapped.pData, m_Vertices.data(), sizeof(Vertex) * m_Vertices.size());
  context->Unmap(m_VertexBuffer, 0);
}

void ConstructMesh::SetPercent(float percent)
{
  m_Percent = std::min(percent, 1.0f);
  // A negative share shows nothing (instead of wrapping an unsigned count).
  const float shown = static_cast<float>(m_TotalIndices) * percent + 1.5f;
  // The 1.5 added above is half a face, which rounds to the nearest whole one: 30 indices at 0.25
  // give 7.5 + 1.5 = 9, or three faces. The bound is the largest float below 2 to the power of 32;
  // converting a larger value to uint32_t would be undefined.
  const uint32_t count = shown > 0.0f ? static_cast<uint32_t>(std::min(shown, 4294967040.0f)) : 0u;
  m_DrawCount = std::min(m_TotalIndices, 3u * (count / 3u));
}

void ConstructMesh::CompleteMesh(float delta, const Math::Color& color)
{
  // Taken before SetPercent changes the count, so that earlier faces keep their colour. Going from
  // 6 to 12 indices tints vertices 6 to 11, and a negative delta tints none.
  const uint32_t before = m_DrawCount;
  SetPercent(m_Percent + delta);
  // Vertex i pairs with index position i; models with fewer vertices than
  // indices tint only the vertices they have.
  const size_t end = std::min<size_t>(m_DrawCount, m_Vertices.size());
  for (size_t i = before; i < end; ++i)
  {
    // The tint takes the place of the first three tangent components, in this mesh's copy only.
    m_Vertices[i].tangent[0] = color.r;
    m_Vertices[i].tangent[1] = color.g;
    m_Vertices[i].tangent[2] = color.b;
  }
  if (m_DrawCount != before)
    Upload();
}

// The face methods change the draw count and leave m_Percent alone, so the next SetPercent or
// CompleteMesh works the count out from the percentage again.
void ConstructMesh::AddFace()
{
  if (m_DrawCount < m_TotalIndices)
    m_DrawCount += 3;
}

void ConstructMesh::RemFace()
{
  if (m_DrawCount > 0)
    m_DrawCount -= 3;
}

void ConstructMesh::AddFaces(uint32_t count)
{
  // The product is formed in 64 bits, because 3 * 1431655766 would wrap to 2 in 32.
  m_DrawCount +=
    static_cast<uint32_t>(std::min<uint64_t>(3ull * count, m_TotalIndices - m_DrawCount));
}

void ConstructMesh::RemFaces(uint32_t count)
{
  m_DrawCount -= static_cast<uint32_t>(std::min<uint64_t>(3ull * count, m_DrawCount));
}

void ConstructMesh::SetFaces(uint32_t count)
{
  m_DrawCount = static_cast<uint32_t>(std::min<uint64_t>(3ull * count, m_TotalIndices));
}

void ConstructMesh::BindGeometry()
{
  if (!Graphics::GraphicsEngine::Exists())
    return;
  const auto context = Graphics::GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->IASetPrimitiveTopology(static_cast<Platform::Gpu::PrimitiveTopology>(m_Topology));
  const uint32_t stride = sizeof(Vertex);
  const uint32_t offset = 0;
  // The model's indices fit this buffer because the copy keeps the vertices in the model's order.
  context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
  context->IASetIndexBuffer(m_IndexBuffer, Platform::Gpu::Format::R32_UInt, 0);
}

template <>
void Meta::Register<ConstructMesh>(Meta::Data& record)
{
  Meta::Registrar<ConstructMesh> r(record, "ConstructMesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("A mesh that shows a growing share of its faces, for objects being built");
  r.Parent<Mesh>();
  r.AddProperty(Meta::Property_class<ConstructMesh, float, float>::Create(
                  "Percent", &ConstructMesh::GetPercent, &ConstructMesh::SetPercent))
    .SetExpose()
    .SetSerialize();
  r.AddMethod("CompleteMesh", &ConstructMesh::CompleteMesh).SetExpose();
  r.AddMethod("AddFace", &ConstructMesh::AddFace).SetExpose();
  r.AddMethod("RemFace", &ConstructMesh::RemFace).SetExpose();
  r.AddMethod("AddFaces", &ConstructMesh::AddFaces).SetExpose();
  r.AddMethod("RemFaces", &ConstructMesh::RemFaces).SetExpose();
  r.AddMethod("SetFaces", &ConstructMesh::SetFaces).SetExpose();
  r.AddMethod("GetTotalFaces", &ConstructMesh::GetTotalFaces).SetExpose();
  r.AddMethod("GetShownFaces", &ConstructMesh::GetShownFaces).SetExpose();
  r.AddMethod("SetPercent", &ConstructMesh::SetPercent).SetExpose();
  Component::AddDependency("ConstructMesh", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record,
                      Engine::TypeKind::GraphicsComponent | Engine::TypeKind::ParticleComponent, 7);
  Component::RegisterComponentType<ConstructMesh>("ConstructMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, ConstructMesh*>::Create(
      "ConstructMesh", &GameObject::GetComponent<ConstructMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
