/*
 * Gathers rows of per-instance data on the CPU and passes them to a dynamic GPU buffer in batches.
 * EndInstance moves rows from pending to committed, Upload copies the committed rows to the row
 * offset, and FinishDraw advances that offset. Upload and FinishDraw must come in this order, with
 * the draw between them, because the row and instance counts outlive the upload.
 */
#include "graphics/InstanceBuffer.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <cstring>
#include <string>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

void InstanceBuffer::SetUp()
{
  m_UseNoOverwrite = !GraphicsEngine::Get().IsNoOverwriteUnsupported();
  m_RowsPerDraw = kRows;
  m_Capacity = kRows;
  BuildBuffer();
}

void InstanceBuffer::BuildBuffer()
{
  m_View = nullptr;
  m_Buffer = nullptr;
  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  if (device)
  {
    Gpu::BufferDesc desc;
    desc.ByteWidth = m_Capacity * sizeof(InstanceRow);
    desc.Usage = Gpu::Usage::Dynamic;
    desc.BindFlags = Gpu::BindFlag::ShaderResource;
    desc.CPUAccessFlags = Gpu::CpuAccess::Write;
    m_Buffer = device->CreateBuffer(desc, nullptr);
  }
  if (!m_Buffer)
  {
    EH_FATAL("Failed To Create Instance Buffer");
    return;
  }
  Gpu::ViewDesc view;
  // One element is four floats, the size of an InstanceRow, so shader indices equal row numbers.
  view.Format = Gpu::Format::R32G32B32A32_Float;
  view.ViewDimension = Gpu::ViewDimension::Buffer;
  view.FirstElement = 0;
  view.NumElements = m_Capacity;
  m_View = device->CreateShaderResourceView(m_Buffer, &view);
}

uint32_t InstanceBuffer::AddMatrix(const Math::Matrix4x4& matrix)
{
  for (int row = 0; row < 4; ++row)
    m_Pending.push_back({matrix.m[row][0], matrix.m[row][1], matrix.m[row][2], matrix.m[row][3]});
  return 4;
}

void InstanceBuffer::EndInstance()
{
  const uint32_t pending = static_cast<uint32_t>(m_Pending.size());
  if (pending > m_RowsPerDraw || pending > m_Capacity)
  {
    // No draw can ever hold this instance; drop it rather than write past
    // the end of the buffer.
    if (!m_OversizeWarned)
      EH_WARNING("An instance of " + std::to_string(pending) +
                 " rows is larger than the instance buffer (" + std::to_string(m_Capacity) +
                 " rows) and is not drawn");
    m_OversizeWarned = true;
    m_Pending.clear();
    return;
  }
  // With capacity 1000, offset 990 and 8 committed rows, an instance of 4 would end at 1002 and
  // does not fit.
  const bool fits = m_CommittedRowCount + pending <= m_RowsPerDraw &&
                    m_RowOffset + m_CommittedRowCount + pending <= m_Capacity;
  if (!fits)
  {
    if (m_InstanceCount > 0)
    {
      // The rows stay pending until FinishDraw. Rows added before then would join this instance.
      m_Overflow = true;
      return;
    }
    // Nothing is committed, so the instance can start at row 0. The discard keeps it from
    // overwriting rows that earlier draws may still read.
    m_RowOffset = 0;
    m_DiscardNeeded = true;
  }
  m_Committed.insert(m_Committed.end(), m_Pending.begin(), m_Pending.end());
  m_Pending.clear();
  m_CommittedRowCount += pending;
  ++m_InstanceCount;
}

bool InstanceBuffer::IsFull() const
{
  return m_CommittedRowCount >= m_RowsPerDraw || m_RowOffset + m_CommittedRowCount >= m_Capacity ||
         m_Overflow;
}

bool InstanceBuffer::Upload()
{
  const bool discard = m_DiscardNeeded || !m_UseNoOverwrite;
  if (discard)
  {
    // Callers must read the row offset after Upload, since it can return to 0 here.
    m_RowOffset = 0;
    m_DiscardNeeded = false;
  }
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  Gpu::MappedSubresource mapped;
  if (context && m_Buffer &&
      context->Map(m_Buffer, 0,
                   discard ? Gpu::MapType::WriteDiscard : Gpu::MapType::WriteNoOverwrite, 0,
                   &mapped))
  {
    if (!m_Committed.empty())
      std::memcpy(static_cast<uint8_t*>(mapped.pData) + m_RowOffset * sizeof(InstanceRow),
                  m_Committed.data(), m_Committed.size() * sizeof(InstanceRow));
    context->Unmap(m_Buffer, 0);
  }
  m_Committed.clear();
  return discard;
}

void InstanceBuffer::FinishDraw()
{
  m_RowOffset += m_CommittedRowCount;
  m_CommittedRowCount = 0;
  m_InstanceCount = 0;
  if (m_Overflow)
  {
    m_Overflow = false;
    // The counts are already 0, so the held instance cannot overflow again; at worst it restarts
    // at row 0.
    EndInstance();
  }
}
}
