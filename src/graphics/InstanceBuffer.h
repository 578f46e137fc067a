#pragma once
#include "math/Matrix4x4.h"
#include "platform/gpu/GpuObjects.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Graphics
{
// One row of per-instance data as the shaders read it from "b_Instanced".
using InstanceRow = std::array<float, 4>;

// The dynamic buffer of float4 rows through which drawables hand their
// per-instance data (world matrices, colours, ...) to the shaders.  A
// drawable appends the rows of one instance to the pending rows and ends the
// instance; the stage draws when the committed rows reach the rows-per-draw
// limit or the end of the buffer, uploads them behind the rows of the
// previous draw (no-overwrite) or from row 0 (discard), and draws the
// committed instances in one instanced draw.
class InstanceBuffer
{
public:
  static constexpr uint32_t kRows = 1000;

  InstanceBuffer() = default;
  InstanceBuffer(const InstanceBuffer&) = delete;
  InstanceBuffer& operator=(const InstanceBuffer&) = delete;

  // Chooses the mapping from the engine's device and builds the buffer.
  void SetUp();
  // Releases and creates the buffer and its view of `capacity` rows.
  void BuildBuffer();

  // Appends the four rows of a matrix to the pending rows; returns 4.
  uint32_t AddMatrix(const Math::Matrix4x4& matrix);
  void AddRow(const InstanceRow& row) { m_Pending.push_back(row); }
  // Commits the pending rows as one instance.  An instance that does not fit
  // behind the committed ones sets the overflow flag (the caller flushes a
  // draw, which commits it); one that does not fit behind the row offset
  // starts over at row 0.  An instance larger than the whole buffer can
  // never be drawn: it is dropped with a warning (once per buffer).
  void EndInstance();
  // Writes the committed rows into the GPU buffer at the row offset (from
  // row 0 with a discarding map when a restart is pending or no-overwrite
  // cannot be used).  True when the map discarded.
  bool Upload();
  // After a draw: the row offset moves behind the drawn rows, the counts
  // return to 0 and an instance held back by an overflow is committed.
  void FinishDraw();

  bool IsFull() const;
  bool HasOverflowed() const { return m_Overflow; }
  uint32_t GetInstanceCount() const { return m_InstanceCount; }
  uint32_t GetCommittedRowCount() const { return m_CommittedRowCount; }
  uint32_t GetRowOffset() const { return m_RowOffset; }
  uint32_t GetRowsPerDraw() const { return m_RowsPerDraw; }
  uint32_t GetCapacity() const { return m_Capacity; }
  size_t GetPendingRowCount() const { return m_Pending.size(); }
  bool UsesNoOverwrite() const { return m_UseNoOverwrite; }
  const Platform::Gpu::ShaderResourceViewPtr& GetView() const { return m_View; }

  // Tests may force the mapping the device would choose.
  void SetUseNoOverwrite(bool use) { m_UseNoOverwrite = use; }

private:
  Platform::Gpu::BufferPtr m_Buffer;
  Platform::Gpu::ShaderResourceViewPtr m_View;
  std::vector<InstanceRow> m_Committed;
  std::vector<InstanceRow> m_Pending;
  uint32_t m_RowsPerDraw = kRows;
  uint32_t m_Capacity = kRows;
  uint32_t m_CommittedRowCount = 0;
  uint32_t m_RowOffset = 0;
  uint32_t m_InstanceCount = 0;
  bool m_Overflow = false;
  bool m_DiscardNeeded = false;
  bool m_UseNoOverwrite = false;
  bool m_OversizeWarned = false;
};
}
