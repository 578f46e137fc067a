#pragma once
#include "platform/gpu/GpuObjects.h"

#include <array>
#include <memory>
#include <vector>

namespace Platform
{
namespace Gpu
{
namespace detail
{
class GlDevice;
struct LinkedProgram;
}

// The immediate context: the pipeline state (stages and their slots, input
// assembly, render targets, fixed-function states), clears, copies, maps,
// draws and dispatches.  Everything is applied to GL at the next draw or
// dispatch, so setting state is cheap and order-independent.
//
// Conventions kept so the renderer's numbers hold: clip space has y up with
// depth from 0 to 1 and the first row of every texture is the top of the
// picture; front faces are clockwise; empty slots read zeros; clears ignore
// the scissor and the write masks; a dispatch is complete before anything
// that follows reads its results; a resource bound as a target or an
// unordered-access view is taken out of the view slots.  The window's buffer
// (the swap chain's when it draws straight into the window) is bound alone:
// there SV_Position counts rows from the bottom of the window.
class DeviceContext
{
public:
  explicit DeviceContext(std::shared_ptr<detail::GlDevice> device);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Input assembly.
  void IASetInputLayout(const InputLayoutPtr& layout);
  void IASetVertexBuffers(uint32_t startSlot, uint32_t count, const BufferPtr* buffers,
                          const uint32_t* strides, const uint32_t* offsets);
  void IASetIndexBuffer(const BufferPtr& buffer, Format format, uint32_t offset);
  void IASetPrimitiveTopology(PrimitiveTopology topology);
  PrimitiveTopology IAGetPrimitiveTopology() const { return m_Topology; }

  // Stages and their slots.
  void SetShader(ShaderStage stage, const ShaderPtr& shader);
  void SetConstantBuffers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                          const BufferPtr* buffers);
  void SetSamplers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                   const SamplerStatePtr* samplers);
  void SetShaderResources(ShaderStage stage, uint32_t startSlot, uint32_t count,
                          const ShaderResourceViewPtr* views);
  // The shared unordered-access slots.  `initialCounts` (may be null) gives
  // each append or counter view its counter start; kKeepCounter keeps it.
  void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count,
                                 const UnorderedAccessViewPtr* views,
                                 const uint32_t* initialCounts);

  ShaderPtr GetShader(ShaderStage stage) const;
  BufferPtr GetConstantBuffer(ShaderStage stage, uint32_t slot) const;
  SamplerStatePtr GetSampler(ShaderStage stage, uint32_t slot) const;
  ShaderResourceViewPtr GetShaderResource(ShaderStage stage, uint32_t slot) const;
  UnorderedAccessViewPtr GetUnorderedAccessView(uint32_t slot) const;

  // Stage-named forms.
  void VSSetShader(const ShaderPtr& s) { SetShader(ShaderStage::Vertex, s); }
  void GSSetShader(const ShaderPtr& s) { SetShader(ShaderStage::Geometry, s); }
  void HSSetShader(const ShaderPtr& s) { SetShader(ShaderStage::Hull, s); }
  void DSSetShader(const ShaderPtr& s) { SetShader(ShaderStage::Domain, s); }
  void PSSetShader(const ShaderPtr& s) { SetShader(ShaderStage::Pixel, s); }
  void CSSetShader(const ShaderPtr& s) { SetShader(ShaderStage::Compute, s); }
  void VSSetConstantBuffers(uint32_t a, uint32_t n, const BufferPtr* b)
  {
    SetConstantBuffers(ShaderStage::Vertex, a, n, b);
  }
  void GSSetConstantBuffers(uint32_t a, uint32_t n, const BufferPtr* b)
  {
    SetConstantBuffers(ShaderStage::Geometry, a, n, b);
  }
  void HSSetConstantBuffers(uint32_t a, uint32_t n, const BufferPtr* b)
  {
    SetConstantBuffers(ShaderStage::Hull, a, n, b);
  }
  void DSSetConstantBuffers(uint32_t a, uint32_t n, const BufferPtr* b)
  {
    SetConstantBuffers(ShaderStage::Domain, a, n, b);
  }
  void PSSetConstantBuffers(uint32_t a, uint32_t n, const BufferPtr* b)
  {
    SetConstantBuffers(ShaderStage::Pixel, a, n, b);
  }
  void CSSetConstantBuffers(uint32_t a, uint32_t n, const BufferPtr* b)
  {
    SetConstantBuffers(ShaderStage::Compute, a, n, b);
  }
  void VSSetSamplers(uint32_t a, uint32_t n, const SamplerStatePtr* s)
  {
    SetSamplers(ShaderStage::Vertex, a, n, s);
  }
  void GSSetSamplers(uint32_t a, uint32_t n, const SamplerStatePtr* s)
  {
    SetSamplers(ShaderStage::Geometry, a, n, s);
  }
  void HSSetSamplers(uint32_t a, uint32_t n, const SamplerStatePtr* s)
  {
    SetSamplers(ShaderStage::Hull, a, n, s);
  }
  void DSSetSamplers(uint32_t a, uint32_t n, const SamplerStatePtr* s)
  {
    SetSamplers(ShaderStage::Domain, a, n, s);
  }
  void PSSetSamplers(uint32_t a, uint32_t n, const SamplerStatePtr* s)
  {
    SetSamplers(ShaderStage::Pixel, a, n, s);
  }
  void CSSetSamplers(uint32_t a, uint32_t n, const SamplerStatePtr* s)
  {
    SetSamplers(ShaderStage::Compute, a, n, s);
  }
  void VSSetShaderResources(uint32_t a, uint32_t n, const ShaderResourceViewPtr* v)
  {
    SetShaderResources(ShaderStage::Vertex, a, n, v);
  }
  void GSSetShaderResources(uint32_t a, uint32_t n, const ShaderResourceViewPtr* v)
  {
    SetShaderResources(ShaderStage::Geometry, a, n, v);
  }
  void HSSetShaderResources(uint32_t a, uint32_t n, const ShaderResourceViewPtr* v)
  {
    SetShaderResources(ShaderStage::Hull, a, n, v);
  }
  void DSSetShaderResources(uint32_t a, uint32_t n, const ShaderResourceViewPtr* v)
  {
    SetShaderResources(ShaderStage::Domain, a, n, v);
  }
  void PSSetShaderResources(uint32_t a, uint32_t n, const ShaderResourceViewPtr* v)
  {
    SetShaderResources(ShaderStage::Pixel, a, n, v);
  }
  void CSSetShaderResources(uint32_t a, uint32_t n, const ShaderResourceViewPtr* v)
  {
    SetShaderResources(ShaderStage::Compute, a, n, v);
  }

  // Output merger and rasterizer.
  void OMSetRenderTargets(uint32_t count, const RenderTargetViewPtr* views,
                          const DepthStencilViewPtr& depth);
  void OMSetBlendState(const BlendStatePtr& state, const float blendFactor[4], uint32_t sampleMask);
  void OMSetDepthStencilState(const DepthStencilStatePtr& state, uint32_t stencilRef);
  void RSSetState(const RasterizerStatePtr& state);
  void RSSetViewports(uint32_t count, const Viewport* viewports);
  void RSSetScissorRects(uint32_t count, const Rect* rects);
  RenderTargetViewPtr OMGetRenderTarget(uint32_t slot) const;
  DepthStencilViewPtr OMGetDepthStencil() const { return m_DepthStencilView; }
  BlendStatePtr OMGetBlendState() const { return m_BlendState; }
  DepthStencilStatePtr OMGetDepthStencilState() const { return m_DepthStencilState; }
  RasterizerStatePtr RSGetState() const { return m_RasterizerState; }
  uint32_t RSGetViewports(Viewport* viewports, uint32_t capacity) const;

  // Clears (never limited by the scissor or the write masks).
  void ClearRenderTargetView(const RenderTargetViewPtr& view, const float color[4]);
  void ClearDepthStencilView(const DepthStencilViewPtr& view, uint32_t clearFlags, float depth,
                             uint8_t stencil);
  void ClearUnorderedAccessViewUint(const UnorderedAccessViewPtr& view, const uint32_t values[4]);
  void ClearUnorderedAccessViewFloat(const UnorderedAccessViewPtr& view, const float values[4]);

  // Resource access.  Map returns false (and leaves `mapped` empty) when the
  // resource cannot be mapped that way.
  bool Map(const ResourcePtr& resource, uint32_t subresource, MapType type, uint32_t flags,
           MappedSubresource* mapped);
  void Unmap(const ResourcePtr& resource, uint32_t subresource);
  void UpdateSubresource(const ResourcePtr& resource, uint32_t subresource, const Box* box,
                         const void* data, uint32_t rowPitch, uint32_t depthPitch);
  void CopyResource(const ResourcePtr& destination, const ResourcePtr& source);
  void CopySubresourceRegion(const ResourcePtr& destination, uint32_t destinationSubresource,
                             uint32_t x, uint32_t y, uint32_t z, const ResourcePtr& source,
                             uint32_t sourceSubresource, const Box* sourceBox);
  // Writes the hidden counter of an append or counter view into a buffer.
  void CopyStructureCount(const BufferPtr& destination, uint32_t byteOffset,
                          const UnorderedAccessViewPtr& view);
  void GenerateMips(const ShaderResourceViewPtr& view);

  // Draws and dispatches.
  void Draw(uint32_t vertexCount, uint32_t startVertex);
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
  void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                     uint32_t startInstance);
  void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                            uint32_t startIndex, int32_t baseVertex, uint32_t startInstance);
  void DrawInstancedIndirect(const BufferPtr& arguments, uint32_t byteOffset);
  void DrawIndexedInstancedIndirect(const BufferPtr& arguments, uint32_t byteOffset);
  void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ);
  void DispatchIndirect(const BufferPtr& arguments, uint32_t byteOffset);

  // Back to the state of a new context: no stages, views, targets or states.
  void ClearState();
  void Flush();
  // Waits until every command given so far has finished (for measurements).
  void Finish();

  // Tells the context that GL state was changed behind its back (for
  // example by a present), so the next draw sets everything again.
  void InvalidateGlState() { m_StateApplied = false; }

private:
  struct StageSlots
  {
    ShaderPtr Shader;
    std::array<BufferPtr, kConstantBufferSlots> ConstantBuffers;
    std::array<SamplerStatePtr, kSamplerSlots> Samplers;
    std::vector<ShaderResourceViewPtr> Views;
  };
  struct VertexBufferSlot
  {
    BufferPtr Buffer;
    uint32_t Stride = 0;
    uint32_t Offset = 0;
  };

  // Sets the program, targets, states and inputs of a draw; null when
  // nothing can be drawn.  `mode` receives the GL primitive.
  detail::LinkedProgram* BeginDraw(unsigned* mode);
  detail::LinkedProgram* PrepareProgram(bool compute);
  void ApplyFramebuffer();
  void ApplyFixedFunction();
  void ApplyVertexInput(const detail::LinkedProgram& program);
  void ApplyBindings(const detail::LinkedProgram& program);
  bool ProgramWritesMemory(const detail::LinkedProgram& program) const;
  void AfterDraw(const detail::LinkedProgram& program);
  // A draw: BeginDraw, then `issue(mode)` makes the GL call, then AfterDraw;
  // nothing when nothing can be drawn.
  template <class Issue>
  void RunDraw(Issue issue);
  // A dispatch: the compute program and its bindings, then `issue()` makes
  // the GL call, then a barrier; nothing without a compute program.
  template <class Issue>
  void RunDispatch(Issue issue);
  bool IsBoundAsOutput(const Resource* resource) const;
  void UnbindViewsOf(const Resource* resource);
  void AttachToScratch(unsigned attachment, const View& view);

  std::shared_ptr<detail::GlDevice> m_Device;
  std::array<StageSlots, kStageCount> m_Stages;
  std::array<UnorderedAccessViewPtr, kUnorderedAccessSlots> m_Uavs;

  InputLayoutPtr m_InputLayout;
  std::array<VertexBufferSlot, kVertexBufferSlots> m_VertexBuffers;
  BufferPtr m_IndexBuffer;
  Format m_IndexFormat = Format::R16_UInt;
  uint32_t m_IndexOffset = 0;
  PrimitiveTopology m_Topology = PrimitiveTopology::Undefined;

  std::array<RenderTargetViewPtr, kRenderTargetSlots> m_RenderTargets;
  DepthStencilViewPtr m_DepthStencilView;
  BlendStatePtr m_BlendState;
  float m_BlendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t m_SampleMask = 0xFFFFFFFFu;
  DepthStencilStatePtr m_DepthStencilState;
  uint32_t m_StencilRef = 0;
  RasterizerStatePtr m_RasterizerState;
  std::array<Viewport, kViewportSlots> m_Viewports{};
  uint32_t m_ViewportCount = 0;
  std::array<Rect, kViewportSlots> m_Scissors{};
  uint32_t m_ScissorCount = 0;

  unsigned m_Vao = 0;
  unsigned m_DrawFramebuffer = 0;
  unsigned m_ScratchFramebuffer = 0;
  bool m_StateApplied = false;
  bool m_FramebufferDirty = true;
  bool m_VertexInputDirty = true;
  // Whether the bound target is the window's buffer, and its height.
  bool m_WindowTarget = false;
  uint32_t m_WindowHeight = 0;
  // What the vertex-array object was last set up for.
  uint64_t m_AppliedLayoutSerial = 0;
  uint64_t m_AppliedVertexShaderSerial = 0;
  std::vector<unsigned> m_EnabledAttributes;
};
}
}
