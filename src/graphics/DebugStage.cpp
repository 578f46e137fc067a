/*
 * Sends line, thick-line and wireframe-model primitives to the GPU, one channel at a time. Both
 * kinds of line share one dynamic vertex buffer, which is made on first use, refilled for each
 * chunk and released again when no channel is on. Wireframes bring their own model buffers and
 * need only a program and the current view matrix. Initialize has to supply the programs first,
 * since drawing is skipped for a missing one.
 */
#include "graphics/DebugStage.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ShaderProgram.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

void DebugStage::Initialize(ShaderProgram* wireframe, ShaderProgram* line, ShaderProgram* thickLine)
{
  Gpu::RasterizerDesc raster = MeshRasterizer(Gpu::CullMode::Back);
  raster.FillMode = Gpu::FillMode::Wireframe;
  m_WireframeBlock.CreateRasterizerState(raster);
  m_WireframeBlock.m_Topology = Gpu::PrimitiveTopology::TriangleList;
  m_WireframeProgram = wireframe;
  m_LineProgram = line;
  m_ThickLineProgram = thickLine;
  m_LineBlock.m_Topology = Gpu::PrimitiveTopology::LineList;
}

void DebugStage::CreateBuffer()
{
  m_VertexBuffer = nullptr;
  if (const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice())
  {
    Gpu::BufferDesc desc;
    desc.ByteWidth = m_VertexCapacity * kLineStride;
    desc.Usage = Gpu::Usage::Dynamic;
    desc.BindFlags = Gpu::BindFlag::VertexBuffer;
    desc.CPUAccessFlags = Gpu::CpuAccess::Write;
    m_VertexBuffer = device->CreateBuffer(desc, nullptr);
  }
  if (!m_VertexBuffer)
    EH_FATAL("Failed To Create Vertex Buffer");
  m_BufferCreated = true;
}

void DebugStage::ReleaseBuffer()
{
  if (!m_BufferCreated)
    return;
  m_VertexBuffer = nullptr;
  m_BufferCreated = false;
}

void DebugStage::BeginChannel()
{
  if (!m_BufferCreated)
    CreateBuffer();
  m_LineBlock.Bind();
}

void DebugStage::DrawLines(const void* vertices, uint32_t count, uint32_t stride, bool thick)
{
  ShaderProgram* program = thick ? m_ThickLineProgram : m_LineProgram;
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!program || !program->IsValid() || !context || !m_VertexBuffer || count == 0)
    return;
  m_LineBlock.Bind();
  program->Bind();
  // A chunk must hold whole lines, that is an even number of vertices. The buffer has 1000 * 28 =
  // 28000 bytes: 1000 thin vertices, or 28000 / 32 = 875 thick ones, rounded down to 874. So 2500
  // thin vertices go out as 1000, 1000 and 500.
  const uint32_t chunkLimit = thick ? kThickLineChunk : m_VertexCapacity;
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  for (uint32_t first = 0; first < count; first += chunkLimit)
  {
    const uint32_t chunk = std::min(chunkLimit, count - first);
    Gpu::MappedSubresource mapped;
    // WriteDiscard hands out fresh storage, so the chunk drawn before keeps its vertices while the
    // GPU may still be reading them.
    if (!context->Map(m_VertexBuffer, 0, Gpu::MapType::WriteDiscard, 0, &mapped))
      return;
    std::memcpy(mapped.pData, bytes + static_cast<size_t>(first) * stride,
                static_cast<size_t>(chunk) * stride);
    context->Unmap(m_VertexBuffer, 0);
    const uint32_t offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
    program->Update();
    context->Draw(chunk, 0);
    m_ChunkLog.push_back(chunk);
  }
  program->Unbind();
}

bool DebugStage::BeginWireframes()
{
  if (!m_WireframeProgram || !m_WireframeProgram->IsValid())
    return false;
  m_WireframeBlock.Bind();
  m_WireframeProgram->Bind();
  return true;
}

// Relies on BeginWireframes having returned true for this channel, as the program is checked and
// bound there.
void DebugStage::DrawWireframe(Model* model, const Math::Matrix4x4& world,
                               const Math::Color& colour)
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!model || !context)
    return;
  const uint32_t indices = model->Bind(*context);
  // World comes before view because vectors multiply from the left; the transpose gives the layout
  // the shader reads, 16 floats or 64 bytes.
  const Math::Matrix4x4 matrix = Math::MatrixTranspose(world * m_ViewPerspective);
  if (ProgramVariable* variable = m_WireframeProgram->FindVariable("m_WorldViewPerspective"))
    m_WireframeProgram->SetVariableBytes(*variable, matrix.Data(), 64);
  if (ProgramVariable* variable = m_WireframeProgram->FindVariable("f4_Color"))
    m_WireframeProgram->SetVariable(*variable, colour);
  m_WireframeProgram->Update();
  context->DrawIndexed(indices, 0, 0);
}
}
