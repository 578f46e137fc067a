/*
 * Records the pipeline state that callers set and turns it into OpenGL calls when a draw or
 * dispatch needs it. Setters store references and raise flags: m_FramebufferDirty for attachments,
 * m_VertexInputDirty for vertex and index buffers, and m_StateApplied, which turns false when
 * blend, depth, raster or viewport state must be sent again. A draw goes through RunDraw to
 * BeginDraw, which fetches the program, then applies framebuffer, fixed-function state, vertex
 * input and bindings in that order; a dispatch takes only the program and its bindings. Clears,
 * maps and copies act at once, and target clears reset m_StateApplied because they alter GL state
 * that draws rely on. GL must be current on the calling thread throughout.
 */
#include "platform/gpu/DeviceContext.h"

#include "core/GameLog.h"
#include "platform/gpu/GlConvert.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace Platform
{
namespace Gpu
{
using detail::GlFormat;
using detail::GlFormatInfo;
using detail::LinkedProgram;
using detail::ProgramBinding;

namespace
{
// These stand in for an unbound state object in ApplyFixedFunction, so a null state applies the
// default values of the descriptions instead of leaving whatever the previous draw had set.
const BlendDesc kDefaultBlend{};
const RasterizerDesc kDefaultRasterizer{};
const DepthStencilDesc kDefaultDepthStencil{};

// ApplyFramebuffer asks this to decide whether GL_FRAMEBUFFER_SRGB stays on for the window. A
// format absent from the list counts as linear there, so its values are written without encoding.
bool IsSrgb(Format format)
{
  return format == Format::R8G8B8A8_UNorm_SRGB || format == Format::B8G8R8A8_UNorm_SRGB ||
         format == Format::B8G8R8X8_UNorm_SRGB;
}

// Which GL winding counts as front.  With the upper-left window origin GL
// judges the winding as the picture is seen (first row on top), so the
// renderer's clockwise triangles are GL's clockwise ones.
GLenum FrontFace(bool frontCounterClockwise)
{
  return frontCounterClockwise ? GL_CCW : GL_CW;
}

// Turns a start index into bytes: index 6 lies at byte 12 with 16-bit indices and at byte 24 with
// R32_UInt. Every other format counts as 16-bit, as it does in IndexType, so the two functions
// must be changed together.
uint32_t IndexBytes(Format format)
{
  return format == Format::R32_UInt ? 4u : 2u;
}

GLenum IndexType(Format format)
{
  return format == Format::R32_UInt ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

// Downcasts by the dimension tag, and gives null for a null resource as well as for a buffer, so
// callers use the result as their test of the kind. The pointer does not own the texture; the
// caller's reference must outlive it.
Texture* AsTexture(const ResourcePtr& resource)
{
  if (!resource || resource->GetDimension() == ResourceDimension::Buffer)
    return nullptr;
  return static_cast<Texture*>(resource.get());
}

// The counterpart of AsTexture: a resource that is not null passes exactly one of the two, which
// is how Map, Unmap, the updates and the copies choose their path.
Buffer* AsBuffer(const ResourcePtr& resource)
{
  if (!resource || resource->GetDimension() != ResourceDimension::Buffer)
    return nullptr;
  return static_cast<Buffer*>(resource.get());
}

// The texture format a view reads and writes in.
Format ViewFormat(const View& view)
{
  // The view's own format wins, so that one texture can be viewed both as UNorm and as sRGB, for
  // instance.
  if (view.GetFormat() != Format::Unknown)
    return view.GetFormat();
  // A buffer view without a format has no texture to ask and stays Unknown.
  const Texture* texture = AsTexture(view.GetResource());
  return texture ? texture->GetFormat() : Format::Unknown;
}

// Binds the view's range of its buffer to the storage-buffer binding, or the
// device's dummy storage buffer (`writable` for unordered access) when there
// is no view, it is no storage buffer or its range is empty.
void BindStorageBuffer(detail::GlDevice& device, unsigned glBinding, const View* view,
                       bool writable)
{
  // GL rejects a range of zero bytes, hence the size test. Binding the dummy in the other cases
  // also replaces whatever buffer an earlier draw left at this binding point.
  if (view && view->GetGlTarget() == GL_SHADER_STORAGE_BUFFER && view->ByteSize() > 0)
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, glBinding, view->GetGlName(), view->ByteOffset(),
                      view->ByteSize());
  else
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, glBinding, device.DummyStorageBuffer(writable));
}

// Clears the byte range of an unordered-access view of a buffer: every
// element of `internalFormat` (one channel) takes the first of the values,
// given as `format` and `type`.  False for a view of a texture.
bool ClearBufferView(const UnorderedAccessView& view, GLenum internalFormat, GLenum format,
                     GLenum type, const void* values)
{
  const Buffer* buffer = AsBuffer(view.GetResource());
  if (!buffer)
    return false;
  // GL wants offset and size to be multiples of the element size of `internalFormat`. Both callers
  // pass a 32-bit one-channel format, so the view's range has to be a multiple of 4 bytes.
  glClearNamedBufferSubData(buffer->GetGlName(), internalFormat, view.ByteOffset(), view.ByteSize(),
                            format, type, values);
  return true;
}

// Clears every layer of the view's mip of its texture to the four values,
// given as `format` and `type`.
void ClearTextureView(const UnorderedAccessView& view, GLenum format, GLenum type,
                      const void* values)
{
  const Texture& texture = static_cast<const Texture&>(*view.GetResource());
  const uint32_t mip = static_cast<uint32_t>(view.GetGlLevel());
  // The slices of a 3D texture halve from mip to mip while array layers keep their number: 16
  // slices are 4 at mip 2, 16 layers are still 16.
  const GLsizei layers =
    texture.GetGlTarget() == GL_TEXTURE_3D ? texture.MipDepth(mip) : texture.GetArraySize();
  glClearTexSubImage(view.GetGlName(), mip, 0, 0, 0, texture.MipWidth(mip), texture.MipHeight(mip),
                     layers, format, type, values);
}
}

// Creates GL objects, so the device's context must already be current. Draws and clears get
// separate framebuffers: a clear can attach any view without disturbing the attachments set up for
// drawing.
DeviceContext::DeviceContext(std::shared_ptr<detail::GlDevice> device) : m_Device(std::move(device))
{
  // The view slots are a vector that is sized only here. The setters and ApplyBindings index it
  // without asking for its size, so it must keep kShaderResourceSlots entries for the life of the
  // context.
  for (StageSlots& stage : m_Stages)
    stage.Views.resize(kShaderResourceSlots);
  glCreateVertexArrays(1, &m_Vao);
  glCreateFramebuffers(1, &m_DrawFramebuffer);
  glCreateFramebuffers(1, &m_ScratchFramebuffer);
}

DeviceContext::~DeviceContext()
{
  // GL names mean something only in their own context. When it is no longer current the deletes
  // are skipped, as they would go to another context or to none.
  if (m_Device && m_Device->IsCurrent())
  {
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &m_Vao);
    glDeleteFramebuffers(1, &m_DrawFramebuffer);
    glDeleteFramebuffers(1, &m_ScratchFramebuffer);
  }
}

// ---------------------------------------------------------------------------
// State setting

void DeviceContext::IASetInputLayout(const InputLayoutPtr& layout)
{
  // The flag only has the buffers bound again; the attribute formats follow from the layout's
  // serial, which ApplyVertexInput compares by itself.
  if (layout != m_InputLayout)
    m_VertexInputDirty = true;
  m_InputLayout = layout;
}

// A null `buffers` empties the slots of the range, and null strides or offsets count as zeros.
// Entries that would fall past kVertexBufferSlots are dropped without an error, as in the other
// slot setters.
void DeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, const BufferPtr* buffers,
                                       const uint32_t* strides, const uint32_t* offsets)
{
  for (uint32_t i = 0; i < count && startSlot + i < kVertexBufferSlots; ++i)
  {
    VertexBufferSlot& slot = m_VertexBuffers[startSlot + i];
    slot.Buffer = buffers ? buffers[i] : nullptr;
    slot.Stride = strides ? strides[i] : 0;
    slot.Offset = offsets ? offsets[i] : 0;
  }
  m_VertexInputDirty = true;
}

void DeviceContext::IASetIndexBuffer(const BufferPtr& buffer, Format format, uint32_t offset)
{
  m_IndexBuffer = buffer;
  // Format and offset are no part of GL's vertex array object. The indexed draws read them from
  // here when they are issued, while the buffer itself is attached by ApplyVertexInput.
  m_IndexFormat = format;
  m_IndexOffset = offset;
  m_VertexInputDirty = true;
}

void DeviceContext::IASetPrimitiveTopology(PrimitiveTopology topology)
{
  // No flag is needed, since BeginDraw converts the topology anew for each draw.
  m_Topology = topology;
}

void DeviceContext::SetShader(ShaderStage stage, const ShaderPtr& shader)
{
  // A shader of another stage is ignored and the one already bound stays. A null shader passes the
  // test and unbinds the stage.
  if (shader && shader->GetStage() != stage)
    return;
  // Nothing is marked dirty because PrepareProgram looks up the program for the bound stages at
  // each draw and dispatch.
  m_Stages[static_cast<int>(stage)].Shader = shader;
}

void DeviceContext::SetConstantBuffers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                       const BufferPtr* buffers)
{
  // Constant buffers, samplers and views raise no flag either: ApplyBindings walks the program's
  // bindings for each draw and dispatch and reads the slots as they are then.
  StageSlots& slots = m_Stages[static_cast<int>(stage)];
  for (uint32_t i = 0; i < count && startSlot + i < kConstantBufferSlots; ++i)
    slots.ConstantBuffers[startSlot + i] = buffers ? buffers[i] : nullptr;
}

void DeviceContext::SetSamplers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                const SamplerStatePtr* samplers)
{
  StageSlots& slots = m_Stages[static_cast<int>(stage)];
  for (uint32_t i = 0; i < count && startSlot + i < kSamplerSlots; ++i)
    slots.Samplers[startSlot + i] = samplers ? samplers[i] : nullptr;
}

void DeviceContext::SetShaderResources(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                       const ShaderResourceViewPtr* views)
{
  StageSlots& slots = m_Stages[static_cast<int>(stage)];
  for (uint32_t i = 0; i < count && startSlot + i < kShaderResourceSlots; ++i)
  {
    // The conflict is settled now, not at the draw. When the output is unbound later the view does
    // not come back, so the caller must unbind the output first and then set the view.
    ShaderResourceViewPtr view = views ? views[i] : nullptr;
    // A resource that is being written as a target or an unordered-access
    // view cannot be read at the same time: the slot stays empty.
    if (view && IsBoundAsOutput(view->GetResource().get()))
      view = nullptr;
    slots.Views[startSlot + i] = view;
  }
}

// The slots are shared by all stages: ApplyBindings reads the same array for draws as for
// dispatches. Binding a resource here takes its shader views out of every stage, so the latest use
// as an output wins over reading.
void DeviceContext::CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count,
                                              const UnorderedAccessViewPtr* views,
                                              const uint32_t* initialCounts)
{
  for (uint32_t i = 0; i < count && startSlot + i < kUnorderedAccessSlots; ++i)
  {
    const UnorderedAccessViewPtr view = views ? views[i] : nullptr;
    m_Uavs[startSlot + i] = view;
    if (!view)
      continue;
    UnbindViewsOf(view->GetResource().get());
    // kKeepCounter leaves the hidden counter at its present value, and a null `initialCounts`
    // means that for the whole range. Any other value is written to the counter buffer now,
    // whether or not a dispatch follows.
    const uint32_t count0 = initialCounts ? initialCounts[i] : kKeepCounter;
    if (view->GetCounterBuffer() && count0 != kKeepCounter)
      glNamedBufferSubData(view->GetCounterBuffer(), 0, sizeof(count0), &count0);
  }
}

ShaderPtr DeviceContext::GetShader(ShaderStage stage) const
{
  return m_Stages[static_cast<int>(stage)].Shader;
}

// As in the getters below, a slot out of range yields null and so looks the same as an empty one.
BufferPtr DeviceContext::GetConstantBuffer(ShaderStage stage, uint32_t slot) const
{
  return slot < kConstantBufferSlots ? m_Stages[static_cast<int>(stage)].ConstantBuffers[slot]
                                     : nullptr;
}

SamplerStatePtr DeviceContext::GetSampler(ShaderStage stage, uint32_t slot) const
{
  return slot < kSamplerSlots ? m_Stages[static_cast<int>(stage)].Samplers[slot] : nullptr;
}

ShaderResourceViewPtr DeviceContext::GetShaderResource(ShaderStage stage, uint32_t slot) const
{
  return slot < kShaderResourceSlots ? m_Stages[static_cast<int>(stage)].Views[slot] : nullptr;
}

UnorderedAccessViewPtr DeviceContext::GetUnorderedAccessView(uint32_t slot) const
{
  return slot < kUnorderedAccessSlots ? m_Uavs[slot] : nullptr;
}

// Replaces the whole set of targets: slots from `count` upward are emptied. With four targets
// bound, a call with a count of 1 leaves slot 0 alone, and null `views` with null `depth` unbinds
// everything.
void DeviceContext::OMSetRenderTargets(uint32_t count, const RenderTargetViewPtr* views,
                                       const DepthStencilViewPtr& depth)
{
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i)
  {
    m_RenderTargets[i] = (views && i < count) ? views[i] : nullptr;
    if (m_RenderTargets[i])
      UnbindViewsOf(m_RenderTargets[i]->GetResource().get());
  }
  // A read-only depth view leaves the depth texture's shader views bound, and
  // its write masks are applied with the other depth-stencil state.
  m_DepthStencilView = depth;
  if (depth && !depth->IsReadOnly())
    UnbindViewsOf(depth->GetResource().get());
  m_FramebufferDirty = true;
  m_StateApplied = false;
}

void DeviceContext::OMSetBlendState(const BlendStatePtr& state, const float blendFactor[4],
                                    uint32_t sampleMask)
{
  m_BlendState = state;
  // A null factor means ones, the same value that ClearState restores.
  for (int i = 0; i < 4; ++i)
    m_BlendFactor[i] = blendFactor ? blendFactor[i] : 1.0f;
  m_SampleMask = sampleMask;
  m_StateApplied = false;
}

void DeviceContext::OMSetDepthStencilState(const DepthStencilStatePtr& state, uint32_t stencilRef)
{
  m_DepthStencilState = state;
  m_StencilRef = stencilRef;
  m_StateApplied = false;
}

void DeviceContext::RSSetState(const RasterizerStatePtr& state)
{
  m_RasterizerState = state;
  m_StateApplied = false;
}

void DeviceContext::RSSetViewports(uint32_t count, const Viewport* viewports)
{
  m_ViewportCount = std::min(count, kViewportSlots);
  // The array must hold at least the clamped number of entries; viewports beyond kViewportSlots
  // are ignored.
  for (uint32_t i = 0; i < m_ViewportCount; ++i)
    m_Viewports[i] = viewports[i];
  // Besides resending the viewports, this makes BeginDraw run ApplyFramebuffer, which takes the
  // size of a draw without targets from the first viewport.
  m_StateApplied = false;
}

void DeviceContext::RSSetScissorRects(uint32_t count, const Rect* rects)
{
  m_ScissorCount = std::min(count, kViewportSlots);
  for (uint32_t i = 0; i < m_ScissorCount; ++i)
    m_Scissors[i] = rects[i];
  m_StateApplied = false;
}

RenderTargetViewPtr DeviceContext::OMGetRenderTarget(uint32_t slot) const
{
  return slot < kRenderTargetSlots ? m_RenderTargets[slot] : nullptr;
}

// Returns how many viewports are bound, not how many were copied: with 3 bound and a capacity of 1
// it copies one and returns 3. A null `viewports` thus just asks for the number.
uint32_t DeviceContext::RSGetViewports(Viewport* viewports, uint32_t capacity) const
{
  const uint32_t n = std::min(capacity, m_ViewportCount);
  for (uint32_t i = 0; viewports && i < n; ++i)
    viewports[i] = m_Viewports[i];
  return m_ViewportCount;
}

// Compares resources, not views, so a view of one mip conflicts with a target on another mip of
// the same texture. A depth view that is read-only does not count as an output, which lets shaders
// sample the depth they are tested against.
bool DeviceContext::IsBoundAsOutput(const Resource* resource) const
{
  if (!resource)
    return false;
  for (const RenderTargetViewPtr& target : m_RenderTargets)
    if (target && target->GetResource().get() == resource)
      return true;
  if (m_DepthStencilView && !m_DepthStencilView->IsReadOnly() &&
      m_DepthStencilView->GetResource().get() == resource)
    return true;
  for (const UnorderedAccessViewPtr& view : m_Uavs)
    if (view && view->GetResource().get() == resource)
      return true;
  return false;
}

// The other half of the rule in SetShaderResources. That method refuses a view of a resource
// already bound for writing; this one removes views bound earlier when their resource becomes an
// output.
void DeviceContext::UnbindViewsOf(const Resource* resource)
{
  for (StageSlots& stage : m_Stages)
    for (ShaderResourceViewPtr& view : stage.Views)
      if (view && view->GetResource().get() == resource)
        view = nullptr;
}

// Resets what is recorded and drops the references held on shaders and resources. GL itself
// changes only at the next draw, which the three flags at the end bring up to date. No viewport
// remains afterwards, so one must be set before anything shows.
void DeviceContext::ClearState()
{
  for (StageSlots& stage : m_Stages)
  {
    stage.Shader = nullptr;
    stage.ConstantBuffers.fill(nullptr);
    stage.Samplers.fill(nullptr);
    // Filled with nulls, not cleared, because the vector has to keep its size.
    std::fill(stage.Views.begin(), stage.Views.end(), nullptr);
  }
  m_Uavs.fill(nullptr);
  m_InputLayout = nullptr;
  m_VertexBuffers.fill(VertexBufferSlot());
  m_IndexBuffer = nullptr;
  m_Topology = PrimitiveTopology::Undefined;
  m_RenderTargets.fill(nullptr);
  m_DepthStencilView = nullptr;
  m_BlendState = nullptr;
  std::fill(std::begin(m_BlendFactor), std::end(m_BlendFactor), 1.0f);
  m_SampleMask = 0xFFFFFFFFu;
  m_DepthStencilState = nullptr;
  m_StencilRef = 0;
  m_RasterizerState = nullptr;
  m_ViewportCount = 0;
  m_ScissorCount = 0;
  m_StateApplied = false;
  m_FramebufferDirty = true;
  m_VertexInputDirty = true;
}

void DeviceContext::Flush()
{
  glFlush();
}

// Waits until GL has completed all earlier commands, whereas Flush only hands them on and returns.
void DeviceContext::Finish()
{
  glFinish();
}

// ---------------------------------------------------------------------------
// Applying the state to GL

void DeviceContext::ApplyFramebuffer()
{
  // The window's buffer is drawn alone, in the window's own framebuffer.  GL
  // counts its rows from the bottom, so clip space keeps GL's lower-left
  // origin there (the picture stands the right way up) and the viewports
  // and scissors are turned over (ApplyFixedFunction); every other target
  // keeps the first row of the picture in its first row.
  const RenderTargetViewPtr& first = m_RenderTargets[0];
  const bool window = first && first->IsWindow();
  const uint32_t height =
    window ? static_cast<const Texture&>(*first->GetResource()).GetHeight() : 0u;
  // ApplyFixedFunction turns viewports and scissors over with these two values and switches the
  // depth and stencil tests by the first, so a change in either must have it run again. BeginDraw
  // tests m_StateApplied after this method for that reason.
  if (window != m_WindowTarget || height != m_WindowHeight)
    m_StateApplied = false;
  m_WindowTarget = window;
  m_WindowHeight = height;
  // The second argument makes clip-space depth run from 0 to 1 in place of GL's default of -1 to
  // 1.
  glClipControl(m_WindowTarget ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // A window of a linear format takes the shaders' values as they are.
  if (m_WindowTarget && !IsSrgb(ViewFormat(*first)))
    glDisable(GL_FRAMEBUFFER_SRGB);
  else
    glEnable(GL_FRAMEBUFFER_SRGB);
  if (m_WindowTarget)
  {
    // The window's framebuffer takes no attachments, so m_DrawFramebuffer keeps its old ones
    // meanwhile. OMSetRenderTargets raises the flag again when other targets come, and then each
    // attachment is set anew.
    m_FramebufferDirty = false;
    return;
  }
  bool any = false;
  GLenum drawBuffers[kRenderTargetSlots];
  for (uint32_t i = 0; i < kRenderTargetSlots; ++i)
  {
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
    const RenderTargetViewPtr& view = m_RenderTargets[i];
    if (view && view->GetGlName())
    {
      // A layered view, or a plain 2D texture that has no layers to choose from, attaches its
      // whole mip level. Any other view names one layer, such as a single slice of an array.
      if (view->IsLayered() || view->GetGlTarget() == GL_TEXTURE_2D ||
          view->GetGlTarget() == GL_TEXTURE_2D_MULTISAMPLE)
        glNamedFramebufferTexture(m_DrawFramebuffer, attachment, view->GetGlName(),
                                  view->GetGlLevel());
      else
        glNamedFramebufferTextureLayer(m_DrawFramebuffer, attachment, view->GetGlName(),
                                       view->GetGlLevel(), view->GetGlLayer());
      drawBuffers[i] = attachment;
      any = true;
    }
    else
    {
      // An empty slot must be detached, or the target of an earlier draw would stay in the
      // framebuffer. Gaps keep their place: targets in slots 0 and 2 give the draw buffers
      // attachment 0, none, attachment 2, so shader output 2 still reaches slot 2.
      glNamedFramebufferTexture(m_DrawFramebuffer, attachment, 0, 0);
      drawBuffers[i] = GL_NONE;
    }
  }
  glNamedFramebufferDrawBuffers(m_DrawFramebuffer, kRenderTargetSlots, drawBuffers);

  // Both parts are detached first because the new depth texture may have no stencil. Attached to
  // the depth point alone, it would leave the previous texture's stencil in place beside it.
  glNamedFramebufferTexture(m_DrawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
  const DepthStencilViewPtr& depth = m_DepthStencilView;
  if (depth && depth->GetGlName())
  {
    // The texture's own format decides the attachment point, since it tells whether the storage
    // holds stencil; the view's format is not consulted.
    const GlFormatInfo& info =
      GlFormat(static_cast<const Texture&>(*depth->GetResource()).GetFormat());
    const GLenum attachment = info.Stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (depth->IsLayered() || depth->GetGlTarget() == GL_TEXTURE_2D ||
        depth->GetGlTarget() == GL_TEXTURE_2D_MULTISAMPLE)
      glNamedFramebufferTexture(m_DrawFramebuffer, attachment, depth->GetGlName(),
                                depth->GetGlLevel());
    else
      glNamedFramebufferTextureLayer(m_DrawFramebuffer, attachment, depth->GetGlName(),
                                     depth->GetGlLevel(), depth->GetGlLayer());
    any = true;
  }
  if (!any)
  {
    // Drawing without targets (only unordered-access writes) still needs a
    // size to rasterise into.
    const GLint width =
      m_ViewportCount ? static_cast<GLint>(m_Viewports[0].TopLeftX + m_Viewports[0].Width) : 1;
    const GLint height =
      m_ViewportCount ? static_cast<GLint>(m_Viewports[0].TopLeftY + m_Viewports[0].Height) : 1;
    // A framebuffer without attachments is complete only if its default width and height are above
    // zero, hence the minimum of 1. The far edge of the viewport is used, so a viewport starting
    // at x 16 and 256 wide gives 272 columns.
    glNamedFramebufferParameteri(m_DrawFramebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH,
                                 std::max(1, width));
    glNamedFramebufferParameteri(m_DrawFramebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT,
                                 std::max(1, height));
  }
  m_FramebufferDirty = false;
}

// Sends the complete state, not the differences. That is why a clear may change masks and tests
// freely and then just reset m_StateApplied. It reads m_WindowTarget and m_WindowHeight, so
// ApplyFramebuffer must have run before it.
void DeviceContext::ApplyFixedFunction()
{
  const BlendDesc& blend = m_BlendState ? m_BlendState->GetDesc() : kDefaultBlend;
  if (blend.AlphaToCoverageEnable)
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  for (GLuint i = 0; i < kRenderTargetSlots; ++i)
  {
    // Without independent blending, entry 0 governs all targets, its write mask included.
    const RenderTargetBlendDesc& rt =
      blend.IndependentBlendEnable ? blend.RenderTarget[i] : blend.RenderTarget[0];
    if (rt.BlendEnable)
    {
      glEnablei(GL_BLEND, i);
      glBlendFuncSeparatei(i, detail::ToGlBlend(rt.SrcBlend), detail::ToGlBlend(rt.DestBlend),
                           detail::ToGlBlend(rt.SrcBlendAlpha),
                           detail::ToGlBlend(rt.DestBlendAlpha));
      glBlendEquationSeparatei(i, detail::ToGlBlendOp(rt.BlendOp),
                               detail::ToGlBlendOp(rt.BlendOpAlpha));
    }
    else
    {
      glDisablei(GL_BLEND, i);
    }
    const uint8_t mask = rt.RenderTargetWriteMask;
    glColorMaski(i, (mask & ColorWrite::Red) != 0, (mask & ColorWrite::Green) != 0,
                 (mask & ColorWrite::Blue) != 0, (mask & ColorWrite::Alpha) != 0);
  }
  glBlendColor(m_BlendFactor[0], m_BlendFactor[1], m_BlendFactor[2], m_BlendFactor[3]);
  // A mask of all ones excludes no sample, so the test can be off altogether.
  if (m_SampleMask != 0xFFFFFFFFu)
  {
    glEnable(GL_SAMPLE_MASK);
    glSampleMaski(0, m_SampleMask);
  }
  else
  {
    glDisable(GL_SAMPLE_MASK);
  }

  const DepthStencilDesc& ds =
    m_DepthStencilState ? m_DepthStencilState->GetDesc() : kDefaultDepthStencil;
  // The window's framebuffer may carry depth and stencil buffers of its own,
  // which no depth view stands for: with the window bound, as without a
  // depth view, nothing is tested.
  if (ds.DepthEnable && !m_WindowTarget)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  // Depth and stencil can be read-only separately. The view's flags override the write masks of
  // the state object, since shaders may be sampling that same texture during the draw.
  const bool depthReadOnly = m_DepthStencilView && m_DepthStencilView->IsDepthReadOnly();
  const bool stencilReadOnly = m_DepthStencilView && m_DepthStencilView->IsStencilReadOnly();
  glDepthMask(ds.DepthWriteMask == DepthWriteMask::All && !depthReadOnly ? GL_TRUE : GL_FALSE);
  glDepthFunc(detail::ToGlComparison(ds.DepthFunc));
  if (ds.StencilEnable && !m_WindowTarget)
    glEnable(GL_STENCIL_TEST);
  else
    glDisable(GL_STENCIL_TEST);
  // GL clamps a reference beyond the stencil range. Cutting it to 8 bits first makes 0x100 into 0,
  // where the clamp would give 255.
  const GLint ref = static_cast<GLint>(m_StencilRef & 0xFF);
  glStencilFuncSeparate(GL_FRONT, detail::ToGlComparison(ds.FrontFace.StencilFunc), ref,
                        ds.StencilReadMask);
  glStencilFuncSeparate(GL_BACK, detail::ToGlComparison(ds.BackFace.StencilFunc), ref,
                        ds.StencilReadMask);
  glStencilOpSeparate(GL_FRONT, detail::ToGlStencilOp(ds.FrontFace.StencilFailOp),
                      detail::ToGlStencilOp(ds.FrontFace.StencilDepthFailOp),
                      detail::ToGlStencilOp(ds.FrontFace.StencilPassOp));
  glStencilOpSeparate(GL_BACK, detail::ToGlStencilOp(ds.BackFace.StencilFailOp),
                      detail::ToGlStencilOp(ds.BackFace.StencilDepthFailOp),
                      detail::ToGlStencilOp(ds.BackFace.StencilPassOp));
  glStencilMaskSeparate(GL_FRONT_AND_BACK, stencilReadOnly ? 0u : ds.StencilWriteMask);

  const RasterizerDesc& rs = m_RasterizerState ? m_RasterizerState->GetDesc() : kDefaultRasterizer;
  glPolygonMode(GL_FRONT_AND_BACK, rs.FillMode == FillMode::Wireframe ? GL_LINE : GL_FILL);
  if (rs.CullMode == CullMode::None)
  {
    glDisable(GL_CULL_FACE);
  }
  else
  {
    glEnable(GL_CULL_FACE);
    glCullFace(rs.CullMode == CullMode::Front ? GL_FRONT : GL_BACK);
  }
  glFrontFace(FrontFace(rs.FrontCounterClockwise));
  if (rs.DepthBias != 0 || rs.SlopeScaledDepthBias != 0.0f)
  {
    // GL has one switch for each polygon mode. Wireframe rasterises polygons as lines, so the fill
    // switch alone would lose the bias there.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    // The slope factor goes first and the constant bias second. Where the extension is missing,
    // the bias is applied without its clamp.
    if (rs.DepthBiasClamp != 0.0f && epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp"))
      glPolygonOffsetClamp(rs.SlopeScaledDepthBias, static_cast<float>(rs.DepthBias),
                           rs.DepthBiasClamp);
    else
      glPolygonOffset(rs.SlopeScaledDepthBias, static_cast<float>(rs.DepthBias));
  }
  else
  {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
  }
  // GL's switch works the other way round: enabling depth clamping is what turns off clipping at
  // the near and far planes.
  if (rs.DepthClipEnable)
    glDisable(GL_DEPTH_CLAMP);
  else
    glEnable(GL_DEPTH_CLAMP);
  if (rs.ScissorEnable)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);

  // Without a viewport (or, when the scissor test is on, without a
  // rectangle) nothing is drawn.  In the window's framebuffer the rows are
  // counted from the bottom.
  const float windowHeight = static_cast<float>(m_WindowHeight);
  // Primitives go to viewport 0 unless a shader picks another, so emptying that one is enough. The
  // same holds for the scissor rectangle below.
  if (m_ViewportCount == 0)
    glViewportIndexedf(0, 0.0f, 0.0f, 0.0f, 0.0f);
  for (uint32_t i = 0; i < m_ViewportCount; ++i)
  {
    const Viewport& v = m_Viewports[i];
    // In a window 600 rows high, a viewport with top 100 and height 200 gets 600 - 100 - 200 = 300
    // as its lower edge, counted from the bottom.
    const float y = m_WindowTarget ? windowHeight - v.TopLeftY - v.Height : v.TopLeftY;
    glViewportIndexedf(i, v.TopLeftX, y, v.Width, v.Height);
    glDepthRangeIndexed(i, v.MinDepth, v.MaxDepth);
  }
  if (m_ScissorCount == 0)
    glScissorIndexed(0, 0, 0, 0, 0);
  for (uint32_t i = 0; i < m_ScissorCount; ++i)
  {
    const Rect& r = m_Scissors[i];
    const int32_t y = m_WindowTarget ? static_cast<int32_t>(m_WindowHeight) - r.bottom : r.top;
    // GL raises an error for a negative width or height, so a rectangle turned inside out becomes
    // an empty one.
    glScissorIndexed(i, r.left, y, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  }
  m_StateApplied = true;
}

void DeviceContext::ApplyVertexInput(const LinkedProgram& program)
{
  // The attribute formats depend on the pair of layout and vertex shader and are redone only when
  // either serial changes; the buffers follow m_VertexInputDirty separately. A missing layout
  // counts as serial 0 and leaves all attributes disabled.
  const uint64_t layoutSerial = m_InputLayout ? m_InputLayout->GetSerial() : 0;
  const uint64_t shaderSerial = program.Serials[static_cast<int>(ShaderStage::Vertex)];
  if (layoutSerial != m_AppliedLayoutSerial || shaderSerial != m_AppliedVertexShaderSerial)
  {
    // The new pair may use other locations. An attribute left enabled would go on fetching from
    // its old binding, so those switched on last time are switched off first.
    for (unsigned location : m_EnabledAttributes)
      glDisableVertexArrayAttrib(m_Vao, location);
    m_EnabledAttributes.clear();
    if (m_InputLayout)
    {
      const std::vector<InputLayout::Element>& elements = m_InputLayout->GetElements();
      for (const GlslVertexInput& input : program.VertexInputs)
      {
        // The shader supplies the location, and the layout supplies format, offset and slot;
        // semantic name and index tie them together. A shader input without an element stays
        // disabled and reads a constant value instead of a buffer.
        const auto element =
          std::find_if(elements.begin(), elements.end(), [&](const InputLayout::Element& e) {
            return e.SemanticIndex == input.SemanticIndex && e.SemanticName == input.SemanticName;
          });
        if (element == elements.end())
          continue;
        const GlFormatInfo& info = GlFormat(element->Format);
        if (info.Components == 0)
          continue;
        // The integer form hands the bits to an integer shader input unchanged. The other form
        // converts to float, and a normalised 8-bit value of 255 arrives as 1.0.
        if (info.Integer)
          glVertexArrayAttribIFormat(m_Vao, input.Location, info.Components, info.AttribType,
                                     element->ByteOffset);
        else
          glVertexArrayAttribFormat(m_Vao, input.Location, info.Components, info.AttribType,
                                    info.Normalized ? GL_TRUE : GL_FALSE, element->ByteOffset);
        glVertexArrayAttribBinding(m_Vao, input.Location, element->InputSlot);
        glEnableVertexArrayAttrib(m_Vao, input.Location);
        m_EnabledAttributes.push_back(input.Location);
      }
      // GL keeps the divisor with the buffer slot, not with the attribute, so elements sharing a
      // slot should agree on their class. A step rate of 0 for per-instance data is raised to 1,
      // because a divisor of 0 means per vertex.
      for (const InputLayout::Element& element : elements)
        glVertexArrayBindingDivisor(m_Vao, element.InputSlot,
                                    element.SlotClass == InputClassification::PerInstance
                                      ? std::max(1u, element.StepRate)
                                      : 0);
    }
    m_AppliedLayoutSerial = layoutSerial;
    m_AppliedVertexShaderSerial = shaderSerial;
  }
  if (m_VertexInputDirty)
  {
    // All slots are written, empty ones with buffer 0, so that no buffer of an earlier draw
    // remains attached.
    for (uint32_t slot = 0; slot < kVertexBufferSlots; ++slot)
    {
      const VertexBufferSlot& vb = m_VertexBuffers[slot];
      glVertexArrayVertexBuffer(m_Vao, slot, vb.Buffer ? vb.Buffer->GetGlName() : 0, vb.Offset,
                                static_cast<GLsizei>(vb.Stride));
    }
    glVertexArrayElementBuffer(m_Vao, m_IndexBuffer ? m_IndexBuffer->GetGlName() : 0);
    m_VertexInputDirty = false;
  }
}

// Goes by what the linked program uses, not by which slots are filled. Each entry maps a stage and
// slot to a GL binding point. Where the slot is empty or its view does not fit, a dummy or an
// empty image unit is bound, which keeps leftovers of earlier programs from being read.
void DeviceContext::ApplyBindings(const LinkedProgram& program)
{
  detail::GlDevice& device = *m_Device;
  for (const ProgramBinding& binding : program.Bindings)
  {
    const StageSlots& stage = m_Stages[static_cast<int>(binding.Stage)];
    switch (binding.Kind)
    {
    case GlslResource::Kind::UniformBlock: {
      const BufferPtr& buffer = stage.ConstantBuffers[binding.Slot % kConstantBufferSlots];
      glBindBufferBase(GL_UNIFORM_BUFFER, binding.GlBinding,
                       buffer ? buffer->GetGlName() : device.DummyUniformBuffer());
      break;
    }
    case GlslResource::Kind::SampledTexture: {
      const ShaderResourceViewPtr& view = stage.Views[binding.Slot % kShaderResourceSlots];
      // The target must match the sampler type declared in the shader. A 2D array view, for
      // example, cannot serve a plain 2D sampler and is replaced by the dummy of the shader's
      // dimension.
      const bool usable = view && view->GetGlName() &&
                          view->GetGlTarget() != GL_SHADER_STORAGE_BUFFER &&
                          view->GetGlTarget() == detail::ToGlTextureTarget(binding.Dimension);
      glBindTextureUnit(
        binding.GlBinding,
        usable ? view->GetGlName()
               : device.DummyTexture(binding.Dimension, binding.Sampled, binding.Shadow));
      // A negative sampler slot means the texture is read without a sampler state. A sampler
      // object is bound even then, because one left on this unit by an earlier program would
      // override the texture's own parameters.
      unsigned sampler = device.FetchSampler();
      if (binding.SamplerSlot >= 0)
      {
        const SamplerStatePtr& state =
          stage.Samplers[static_cast<uint32_t>(binding.SamplerSlot) % kSamplerSlots];
        sampler = state ? state->GetGlName() : device.DefaultSampler();
      }
      glBindSampler(binding.GlBinding, sampler);
      break;
    }
    case GlslResource::Kind::StorageBufferSrv: {
      BindStorageBuffer(device, binding.GlBinding,
                        stage.Views[binding.Slot % kShaderResourceSlots].get(), false);
      break;
    }
    case GlslResource::Kind::Image: {
      const UnorderedAccessViewPtr& view = m_Uavs[binding.Slot % kUnorderedAccessSlots];
      if (view && view->GetGlName() && view->GetGlTarget() != GL_SHADER_STORAGE_BUFFER)
      {
        // The image is accessed in the view's format, which may differ from the texture's. With a
        // layered binding the whole level is bound and GL ignores the layer number.
        const GLenum format = GlFormat(ViewFormat(*view)).InternalFormat;
        glBindImageTexture(binding.GlBinding, view->GetGlName(), view->GetGlLevel(),
                           view->IsLayered() ? GL_TRUE : GL_FALSE, view->GetGlLayer(),
                           GL_READ_WRITE, format);
      }
      else
      {
        // An empty image unit reads zeros and drops writes.
        glBindImageTexture(binding.GlBinding, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
      }
      break;
    }
    case GlslResource::Kind::StorageBufferUav: {
      BindStorageBuffer(device, binding.GlBinding,
                        m_Uavs[binding.Slot % kUnorderedAccessSlots].get(), true);
      break;
    }
    case GlslResource::Kind::UavCounter: {
      // The counter lives in a small storage buffer beside the view's data and is bound as a
      // storage buffer of its own.
      const UnorderedAccessViewPtr& view = m_Uavs[binding.Slot % kUnorderedAccessSlots];
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding.GlBinding,
                       view && view->GetCounterBuffer() ? view->GetCounterBuffer()
                                                        : device.DummyCounterBuffer());
      break;
    }
    }
  }
}

// Collects the bound shaders and makes their program current. It returns null when the compute
// shader, or for draws the vertex shader, is missing; the callers then skip the work. Draws leave
// out the compute stage because GL does not link it together with others. The device keeps the
// returned program; callers must not delete it.
LinkedProgram* DeviceContext::PrepareProgram(bool compute)
{
  std::array<const Shader*, kStageCount> stages{};
  if (compute)
  {
    const int cs = static_cast<int>(ShaderStage::Compute);
    stages[cs] = m_Stages[cs].Shader.get();
    if (!stages[cs])
      return nullptr;
    // Dispatches draw nothing; the window's framebuffer keeps GL from
    // checking targets that may have been released since the last draw.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  }
  else
  {
    for (int s = 0; s < kStageCount; ++s)
      if (s != static_cast<int>(ShaderStage::Compute))
        stages[s] = m_Stages[s].Shader.get();
    if (!stages[static_cast<int>(ShaderStage::Vertex)])
      return nullptr;
  }
  LinkedProgram* program = m_Device->GetProgram(stages);
  if (program)
    glUseProgram(program->Program);
  return program;
}

// Prepares everything a draw needs and returns null if it cannot take place. Topology and program
// are settled first, so a rejected draw applies no other state. The framebuffer must precede the
// fixed-function state, which depends on the kind of target, and the program must precede vertex
// input and bindings, which take their locations and binding points from it.
LinkedProgram* DeviceContext::BeginDraw(unsigned* mode)
{
  int patchVertices = 0;
  *mode = detail::ToGlPrimitive(m_Topology, &patchVertices);
  if (*mode == detail::kNoGlPrimitive)
    return nullptr;
  LinkedProgram* program = PrepareProgram(false);
  if (!program)
    return nullptr;
  if (patchVertices)
    glPatchParameteri(GL_PATCH_VERTICES, patchVertices);
  // ApplyFramebuffer also runs when only the fixed-function state is stale: the first viewport may
  // set the framebuffer's size, and a clear of the window leaves GL_FRAMEBUFFER_SRGB on.
  if (m_FramebufferDirty || !m_StateApplied)
    ApplyFramebuffer();
  // Bound for each draw, since dispatches and clears of the window bind framebuffer 0 in between.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_WindowTarget ? 0 : m_DrawFramebuffer);
  if (!m_StateApplied)
    ApplyFixedFunction();
  glBindVertexArray(m_Vao);
  ApplyVertexInput(*program);
  ApplyBindings(*program);
  return program;
}

// Judges by the kinds of binding the program declares, not by what a shader really writes, so an
// image that is only read still counts and costs a barrier.
bool DeviceContext::ProgramWritesMemory(const LinkedProgram& program) const
{
  for (const ProgramBinding& binding : program.Bindings)
    if (binding.Kind == GlslResource::Kind::Image ||
        binding.Kind == GlslResource::Kind::StorageBufferUav ||
        binding.Kind == GlslResource::Kind::UavCounter)
      return true;
  return false;
}

void DeviceContext::AfterDraw(const LinkedProgram& program)
{
  // Writes through images and storage buffers are not ordered against later reads by GL itself.
  // Writes to colour and depth targets are, so ordinary draws go without the barrier.
  if (ProgramWritesMemory(program))
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// ---------------------------------------------------------------------------
// Draws and dispatches

template <class Issue>
void DeviceContext::RunDraw(Issue issue)
{
  // `issue` makes only the GL call and receives the converted primitive mode. A draw without a
  // usable topology, vertex shader or program is dropped silently and `issue` never runs.
  unsigned mode = 0;
  LinkedProgram* program = BeginDraw(&mode);
  if (!program)
    return;
  issue(mode);
  AfterDraw(*program);
}

// The shorter path for compute: it applies bindings but no framebuffer, fixed-function state or
// vertex input, so their flags stay raised for the next draw. The barrier has no condition here,
// since memory is the only place where a compute shader leaves results.
template <class Issue>
void DeviceContext::RunDispatch(Issue issue)
{
  LinkedProgram* program = PrepareProgram(true);
  if (!program)
    return;
  ApplyBindings(*program);
  issue();
  // Whatever reads the results next (a draw, a copy, a map) sees them.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

void DeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex)
{
  RunDraw([&](unsigned mode) {
    glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
  });
}

void DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
  // The offset passed below refers to the index buffer attached to the vertex array; without one
  // there is nothing to read indices from.
  if (!m_IndexBuffer)
    return;
  RunDraw([&](unsigned mode) {
    // GL takes this byte offset in the guise of a pointer. With a buffer offset of 100 and 16-bit
    // indices, start index 6 gives 100 + 6 * 2 = 112. Widening before the multiplication keeps a
    // large start index from overflowing 32 bits.
    const uintptr_t offset = m_IndexOffset + uintptr_t(startIndex) * IndexBytes(m_IndexFormat);
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(indexCount), IndexType(m_IndexFormat),
                             reinterpret_cast<const void*>(offset), baseVertex);
  });
}

void DeviceContext::DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                  uint32_t startVertex, uint32_t startInstance)
{
  RunDraw([&](unsigned mode) {
    // The start instance shifts only the fetch of per-instance attributes; the shader's
    // gl_InstanceID still counts from 0.
    glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(startVertex),
                                      static_cast<GLsizei>(vertexCountPerInstance),
                                      static_cast<GLsizei>(instanceCount), startInstance);
  });
}

void DeviceContext::DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                         uint32_t startIndex, int32_t baseVertex,
                                         uint32_t startInstance)
{
  if (!m_IndexBuffer)
    return;
  RunDraw([&](unsigned mode) {
    const uintptr_t offset = m_IndexOffset + uintptr_t(startIndex) * IndexBytes(m_IndexFormat);
    glDrawElementsInstancedBaseVertexBaseInstance(
      mode, static_cast<GLsizei>(indexCountPerInstance), IndexType(m_IndexFormat),
      reinterpret_cast<const void*>(offset), static_cast<GLsizei>(instanceCount), baseVertex,
      startInstance);
  });
}

void DeviceContext::DrawInstancedIndirect(const BufferPtr& arguments, uint32_t byteOffset)
{
  if (!arguments)
    return;
  RunDraw([&](unsigned mode) {
    // GL reads the draw's arguments from the buffer bound here: four 32-bit values for vertex
    // count, instance count, first vertex and first instance. The pointer argument is the byte
    // offset into it and must be a multiple of 4.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, arguments->GetGlName());
    glDrawArraysIndirect(mode, reinterpret_cast<const void*>(uintptr_t(byteOffset)));
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  });
}

void DeviceContext::DrawIndexedInstancedIndirect(const BufferPtr& arguments, uint32_t byteOffset)
{
  if (!arguments || !m_IndexBuffer)
    return;
  RunDraw([&](unsigned mode) {
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, arguments->GetGlName());
    glDrawElementsIndirect(mode, IndexType(m_IndexFormat),
                           reinterpret_cast<const void*>(uintptr_t(byteOffset)));
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
  });
}

void DeviceContext::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
  RunDispatch([&] { glDispatchCompute(groupsX, groupsY, groupsZ); });
}

void DeviceContext::DispatchIndirect(const BufferPtr& arguments, uint32_t byteOffset)
{
  if (!arguments)
    return;
  RunDispatch([&] {
    // The buffer supplies three 32-bit group counts from `byteOffset` on, which must be a multiple
    // of 4. An earlier shader may have written them, as the barrier after each dispatch makes them
    // visible to this command.
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, arguments->GetGlName());
    glDispatchComputeIndirect(static_cast<GLintptr>(byteOffset));
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
  });
}

// ---------------------------------------------------------------------------
// Clears

void DeviceContext::AttachToScratch(unsigned attachment, const View& view)
{
  // Makes the same choice between a whole level and a single layer as ApplyFramebuffer. The clears
  // that call this detach the view again when they are done.
  if (view.IsLayered() || view.GetGlTarget() == GL_TEXTURE_2D ||
      view.GetGlTarget() == GL_TEXTURE_2D_MULTISAMPLE)
    glNamedFramebufferTexture(m_ScratchFramebuffer, attachment, view.GetGlName(),
                              view.GetGlLevel());
  else
    glNamedFramebufferTextureLayer(m_ScratchFramebuffer, attachment, view.GetGlName(),
                                   view.GetGlLevel(), view.GetGlLayer());
}

void DeviceContext::ClearRenderTargetView(const RenderTargetViewPtr& view, const float color[4])
{
  if (view && view->IsWindow())
  {
    // The window's framebuffer clears through its own draw buffer, its
    // colour taken as it is
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // (Mesa's llvmpipe leaves the window untouched by glClearBufferfv.)
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_FRAMEBUFFER_SRGB);
    // The window path leaves sRGB encoding on. With this flag down, the next draw passes through
    // ApplyFramebuffer, which turns it off again for a window of a linear format.
    m_StateApplied = false;
    return;
  }
  if (!view || !view->GetGlName())
    return;
  AttachToScratch(GL_COLOR_ATTACHMENT0, *view);
  glNamedFramebufferDrawBuffer(m_ScratchFramebuffer, GL_COLOR_ATTACHMENT0);
  // GL applies the scissor rectangle and the colour mask to clears too. Both are lifted so that
  // the whole view is cleared whatever the last draw had set.
  glDisable(GL_SCISSOR_TEST);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const GlFormatInfo& info = GlFormat(ViewFormat(*view));
  // GL leaves the result undefined when an integer target is cleared with float values, so the
  // clear call follows the view's format. The colour loses its fraction on the way: 2.7 clears to
  // 2.
  if (info.Integer && info.Signed)
  {
    const GLint values[4] = {GLint(color[0]), GLint(color[1]), GLint(color[2]), GLint(color[3])};
    glClearNamedFramebufferiv(m_ScratchFramebuffer, GL_COLOR, 0, values);
  }
  else if (info.Integer)
  {
    const GLuint values[4] = {GLuint(color[0]), GLuint(color[1]), GLuint(color[2]),
                              GLuint(color[3])};
    glClearNamedFramebufferuiv(m_ScratchFramebuffer, GL_COLOR, 0, values);
  }
  else
  {
    glClearNamedFramebufferfv(m_ScratchFramebuffer, GL_COLOR, 0, color);
  }
  // GL keeps a deleted texture's storage while a framebuffer that is not bound still has it
  // attached, so the view must not linger here. The next clear, perhaps of a depth view of another
  // size, also starts from an empty framebuffer.
  glNamedFramebufferTexture(m_ScratchFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  m_StateApplied = false;
}

void DeviceContext::ClearDepthStencilView(const DepthStencilViewPtr& view, uint32_t clearFlags,
                                          float depth, uint8_t stencil)
{
  if (!view || !view->GetGlName())
    return;
  const GlFormatInfo& info =
    GlFormat(static_cast<const Texture&>(*view->GetResource()).GetFormat());
  const GLenum attachment = info.Stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  AttachToScratch(attachment, *view);
  // No colour attachment exists during a depth clear, so no draw buffer is named.
  glNamedFramebufferDrawBuffer(m_ScratchFramebuffer, GL_NONE);
  glDisable(GL_SCISSOR_TEST);
  // Like the colour mask, the depth and stencil masks limit clears. Without these two lines, a
  // read-only state from the last draw would block the clear.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  const bool clearDepth = (clearFlags & ClearFlag::Depth) != 0;
  // A stencil clear asked of a format without stencil is dropped, while a depth clear asked for in
  // the same call still takes place.
  const bool clearStencil = (clearFlags & ClearFlag::Stencil) != 0 && info.Stencil;
  if (clearDepth && clearStencil)
  {
    glClearNamedFramebufferfi(m_ScratchFramebuffer, GL_DEPTH_STENCIL, 0, depth, stencil);
  }
  else if (clearDepth)
  {
    glClearNamedFramebufferfv(m_ScratchFramebuffer, GL_DEPTH, 0, &depth);
  }
  else if (clearStencil)
  {
    // The GL call reads a 32-bit integer through the pointer, so the byte has to be widened first.
    const GLint value = stencil;
    glClearNamedFramebufferiv(m_ScratchFramebuffer, GL_STENCIL, 0, &value);
  }
  glNamedFramebufferTexture(m_ScratchFramebuffer, attachment, 0, 0);
  m_StateApplied = false;
}

// A buffer view takes only the first value, repeated over each 4 bytes of its range. A texture
// view takes all four: 0x3F800000 stays that number in an integer texture and becomes 1.0 in a
// float one.
void DeviceContext::ClearUnorderedAccessViewUint(const UnorderedAccessViewPtr& view,
                                                 const uint32_t values[4])
{
  if (!view || !view->GetGlName())
    return;
  if (ClearBufferView(*view, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, values))
    return;
  // Non-integer formats take the bit patterns of the values, read as floats.
  if (GlFormat(ViewFormat(*view)).Integer)
    ClearTextureView(*view, GL_RGBA_INTEGER, GL_UNSIGNED_INT, values);
  else
    ClearTextureView(*view, GL_RGBA, GL_FLOAT, values);
}

// For a buffer view the bit pattern of the first value fills each 4 bytes of the range, whereas a
// texture view takes one value for each channel.
void DeviceContext::ClearUnorderedAccessViewFloat(const UnorderedAccessViewPtr& view,
                                                  const float values[4])
{
  if (!view || !view->GetGlName())
    return;
  if (!ClearBufferView(*view, GL_R32F, GL_RED, GL_FLOAT, values))
    ClearTextureView(*view, GL_RGBA, GL_FLOAT, values);
}

// ---------------------------------------------------------------------------
// Resource access

bool DeviceContext::Map(const ResourcePtr& resource, uint32_t subresource, MapType type,
                        uint32_t flags, MappedSubresource* mapped)
{
  // Reset before any check, so that a failed call leaves an empty result and not the pointer of an
  // earlier map.
  if (mapped)
    *mapped = MappedSubresource();
  if (!resource || !mapped)
    return false;
  if (Buffer* buffer = AsBuffer(resource))
  {
    // A buffer can be mapped once at a time; a second call fails until Unmap has cleared the mark.
    if (buffer->IsMapped())
      return false;
    const BufferDesc& desc = buffer->GetDesc();
    GLbitfield access = 0;
    if (desc.Usage == Usage::Dynamic)
    {
      // Discarding tells GL that the old contents may go, so the driver can hand out other storage
      // while draws in flight keep theirs. WriteNoOverwrite skips all waiting, and the caller must
      // then leave alone the bytes those draws still read.
      if (type == MapType::WriteDiscard)
        access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
      else if (type == MapType::WriteNoOverwrite)
        access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
      else
        return false;
    }
    else if (desc.Usage == Usage::Staging)
    {
      if (type == MapType::Read)
        access = GL_MAP_READ_BIT;
      else if (type == MapType::Write)
        access = GL_MAP_WRITE_BIT;
      else if (type == MapType::ReadWrite)
        access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
      else
        return false;
    }
    else
    {
      return false;
    }
    void* data = glMapNamedBufferRange(buffer->GetGlName(), 0,
                                       std::max<GLsizeiptr>(desc.ByteWidth, 1), access);
    if (!data)
      return false;
    buffer->SetMapped(true);
    mapped->pData = data;
    // A buffer is a single row, so both pitches are its full size.
    mapped->RowPitch = desc.ByteWidth;
    mapped->DepthPitch = desc.ByteWidth;
    return true;
  }
  Texture* texture = AsTexture(resource);
  if (!texture || subresource >= texture->SubresourceCount())
    return false;
  // Textures are mapped in client memory, without a GL call. A staging texture accepts each map
  // type and was already filled by the copies into it; a dynamic one accepts only WriteDiscard, as
  // its data travels one way, from here to GL in Unmap.
  const bool staging = texture->GetUsage() == Usage::Staging;
  const bool dynamic = texture->GetUsage() == Usage::Dynamic && type == MapType::WriteDiscard;
  if (!staging && !dynamic)
    return false;
  // Subresources count the mips of one slice before the next slice: with 4 mips, subresource 6 is
  // mip 2 of slice 1.
  const uint32_t mip = subresource % texture->GetMipLevels();
  mapped->pData = texture->CpuData().data() + texture->SubresourceOffset(subresource);
  mapped->RowPitch = texture->RowPitch(mip);
  mapped->DepthPitch = texture->SlicePitch(mip);
  // Marked for each subresource, so several can be mapped at the same time; Unmap acts only on
  // those marked.
  texture->MappedFlags()[subresource] = true;
  return true;
}

// Ends a Map, and does nothing for a resource or subresource that is not mapped. The pointer a
// buffer's Map returned must not be used afterwards.
void DeviceContext::Unmap(const ResourcePtr& resource, uint32_t subresource)
{
  if (Buffer* buffer = AsBuffer(resource))
  {
    if (buffer->IsMapped())
    {
      glUnmapNamedBuffer(buffer->GetGlName());
      buffer->SetMapped(false);
    }
    return;
  }
  Texture* texture = AsTexture(resource);
  if (!texture || subresource >= texture->SubresourceCount() ||
      !texture->MappedFlags()[subresource])
    return;
  texture->MappedFlags()[subresource] = false;
  // Only now do the contents of a dynamic texture reach GL; the whole subresource is sent, however
  // little was written. A staging texture stays in client memory and needs no transfer.
  if (texture->GetUsage() == Usage::Dynamic)
  {
    const uint32_t mip = subresource % texture->GetMipLevels();
    texture->Upload(subresource, nullptr,
                    texture->CpuData().data() + texture->SubresourceOffset(subresource),
                    texture->RowPitch(mip), texture->SlicePitch(mip));
  }
}

void DeviceContext::UpdateSubresource(const ResourcePtr& resource, uint32_t subresource,
                                      const Box* box, const void* data, uint32_t rowPitch,
                                      uint32_t depthPitch)
{
  if (!data)
    return;
  if (Buffer* buffer = AsBuffer(resource))
  {
    // For buffers only the box's left and right count, as byte positions clamped to the size: a
    // box from 48 to 80 on a 64-byte buffer writes 16 bytes. `data` points at the first byte to
    // write, not at the start of the buffer.
    const uint32_t size = buffer->GetDesc().ByteWidth;
    const uint32_t begin = box ? std::min(box->left, size) : 0;
    const uint32_t end = box ? std::min(box->right, size) : size;
    if (end > begin)
      glNamedBufferSubData(buffer->GetGlName(), begin, end - begin, data);
    return;
  }
  Texture* texture = AsTexture(resource);
  if (!texture)
    return;
  if (texture->GetUsage() == Usage::Staging)
  {
    // Staging textures live in client memory: copy the rows.
    const uint32_t mip = subresource % texture->GetMipLevels();
    Box region;
    region.right = texture->MipWidth(mip);
    region.bottom = texture->MipHeight(mip);
    region.back = texture->MipDepth(mip);
    if (box)
      region = *box;
    const uint32_t bytes = FormatElementBytes(texture->GetFormat());
    const uint32_t rowBytes = (region.right - region.left) * bytes;
    // A pitch of 0 means tightly packed data. For a region 8 wide and 4 high with 4-byte elements,
    // the row pitch becomes 32 bytes and the depth pitch 128.
    const uint32_t srcRowPitch = rowPitch ? rowPitch : rowBytes;
    const uint32_t srcDepthPitch =
      depthPitch ? depthPitch : srcRowPitch * (region.bottom - region.top);
    uint8_t* base = texture->CpuData().data() + texture->SubresourceOffset(subresource);
    // The destination is addressed from the corner of the subresource, the source from the corner
    // of the region, which is why the region's start is subtracted on the source side. Rows are
    // copied one by one because the two pitches may differ.
    for (uint32_t z = region.front; z < region.back; ++z)
      for (uint32_t y = region.top; y < region.bottom; ++y)
        std::memcpy(base + z * texture->SlicePitch(mip) + y * texture->RowPitch(mip) +
                      region.left * bytes,
                    static_cast<const uint8_t*>(data) + (z - region.front) * srcDepthPitch +
                      (y - region.top) * srcRowPitch,
                    rowBytes);
    return;
  }
  texture->Upload(subresource, box, data, rowPitch, depthPitch);
}

void DeviceContext::CopyResource(const ResourcePtr& destination, const ResourcePtr& source)
{
  if (!destination || !source || destination == source)
    return;
  if (AsBuffer(destination) && AsBuffer(source))
  {
    // Buffers of different size share only their common beginning: the smaller size is copied and
    // the rest of a larger destination stays as it was.
    const uint32_t size =
      std::min(AsBuffer(destination)->GetDesc().ByteWidth, AsBuffer(source)->GetDesc().ByteWidth);
    glCopyNamedBufferSubData(source->GetGlName(), destination->GetGlName(), 0, 0, size);
    return;
  }
  Texture* dst = AsTexture(destination);
  Texture* src = AsTexture(source);
  // Mixing a buffer with a texture ends here and copies nothing.
  if (!dst || !src)
    return;
  const uint32_t count = std::min(dst->SubresourceCount(), src->SubresourceCount());
  for (uint32_t sub = 0; sub < count; ++sub)
    CopySubresourceRegion(destination, sub, 0, 0, 0, source, sub, nullptr);
}

void DeviceContext::CopySubresourceRegion(const ResourcePtr& destination,
                                          uint32_t destinationSubresource, uint32_t x, uint32_t y,
                                          uint32_t z, const ResourcePtr& source,
                                          uint32_t sourceSubresource, const Box* sourceBox)
{
  if (!destination || !source)
    return;
  if (Buffer* dstBuffer = AsBuffer(destination))
  {
    Buffer* srcBuffer = AsBuffer(source);
    if (!srcBuffer)
      return;
    // For buffers the box and `x` count bytes. A range that does not fit into the destination is
    // dropped whole, not cut short: 48 bytes at offset 32 of a 64-byte buffer copy nothing.
    const uint32_t begin = sourceBox ? sourceBox->left : 0;
    const uint32_t end = sourceBox ? sourceBox->right : srcBuffer->GetDesc().ByteWidth;
    if (end <= begin || x + (end - begin) > dstBuffer->GetDesc().ByteWidth)
      return;
    glCopyNamedBufferSubData(srcBuffer->GetGlName(), dstBuffer->GetGlName(), begin, x, end - begin);
    return;
  }
  Texture* dst = AsTexture(destination);
  Texture* src = AsTexture(source);
  if (!dst || !src || destinationSubresource >= dst->SubresourceCount() ||
      sourceSubresource >= src->SubresourceCount())
    return;
  const uint32_t srcMip = sourceSubresource % src->GetMipLevels();
  const uint32_t dstMip = destinationSubresource % dst->GetMipLevels();
  Box box;
  box.right = src->MipWidth(srcMip);
  box.bottom = src->MipHeight(srcMip);
  box.back = src->MipDepth(srcMip);
  if (sourceBox)
    box = *sourceBox;
  const uint32_t width = box.right - box.left;
  const uint32_t height = box.bottom - box.top;
  const uint32_t depth = box.back - box.front;
  if (width == 0 || height == 0 || depth == 0)
    return;

  const bool srcCpu = src->GetUsage() == Usage::Staging;
  const bool dstCpu = dst->GetUsage() == Usage::Staging;
  // The source's element size is used for offsets on both sides of the client-memory copy below,
  // so the two formats must have elements of the same size.
  const uint32_t bytes = FormatElementBytes(src->GetFormat());
  const bool wholeSource = box.left == 0 && box.top == 0 && box.front == 0 &&
                           width == src->MipWidth(srcMip) && height == src->MipHeight(srcMip) &&
                           depth == src->MipDepth(srcMip);

  // Two ordinary GL textures are copied inside GL, bit for bit without format conversion. The
  // window's buffer cannot be the source of such a copy, since the window's framebuffer is no
  // texture; it goes through Download instead.
  if (!srcCpu && !dstCpu && !src->IsWindowBuffer())
  {
    // GL addresses 3D slices and array layers by the same coordinate. A 3D texture takes it from
    // the box, an array from the subresource: with 4 mips, subresource 9 lies in layer 2.
    const GLint srcLayer = src->GetGlTarget() == GL_TEXTURE_3D
                             ? GLint(box.front)
                             : GLint(sourceSubresource / src->GetMipLevels());
    const GLint dstLayer = dst->GetGlTarget() == GL_TEXTURE_3D
                             ? GLint(z)
                             : GLint(destinationSubresource / dst->GetMipLevels());
    glCopyImageSubData(src->GetGlName(), src->GetGlTarget(), srcMip, box.left, box.top, srcLayer,
                       dst->GetGlName(), dst->GetGlTarget(), dstMip, x, y, dstLayer, width, height,
                       depth);
    return;
  }

  // At least one side lives in client memory: gather the source rows into
  // `rows` (tightly packed), then place them.
  std::vector<uint8_t> whole;
  const uint8_t* rows = nullptr;
  uint32_t rowPitch = 0, slicePitch = 0;
  if (srcCpu)
  {
    // Points straight into the source's own memory at the corner of the box. The pitches stay
    // those of the full mip, so the rows of a narrower box lie apart and are stepped over
    // correctly.
    rows = src->CpuData().data() + src->SubresourceOffset(sourceSubresource) +
           box.front * src->SlicePitch(srcMip) + box.top * src->RowPitch(srcMip) + box.left * bytes;
    rowPitch = src->RowPitch(srcMip);
    slicePitch = src->SlicePitch(srcMip);
  }
  else
  {
    // The whole subresource is downloaded even for a small box, and the corner is then found in it
    // with the same arithmetic as for client memory. `whole` must outlive `rows`, which points
    // into it.
    whole.resize(size_t(src->SlicePitch(srcMip)) * src->MipDepth(srcMip));
    src->Download(sourceSubresource, whole.data(), whole.size());
    rows = whole.data() + box.front * src->SlicePitch(srcMip) + box.top * src->RowPitch(srcMip) +
           box.left * bytes;
    rowPitch = src->RowPitch(srcMip);
    slicePitch = src->SlicePitch(srcMip);
  }
  if (!dstCpu)
  {
    Box target;
    target.left = x;
    target.top = y;
    target.front = z;
    target.right = x + width;
    target.bottom = y + height;
    target.back = z + depth;
    // The pitches describe the source's full rows, not the width of the box, so that the upload
    // finds the start of each row.
    dst->Upload(destinationSubresource, &target, rows, rowPitch, slicePitch);
    return;
  }
  uint8_t* out = dst->CpuData().data() + dst->SubresourceOffset(destinationSubresource);
  // With a complete downloaded source, no destination offset and equal pitches, both blocks have
  // the same layout and a single copy replaces the loop over rows.
  if (wholeSource && !srcCpu && x == 0 && y == 0 && z == 0 && dst->RowPitch(dstMip) == rowPitch &&
      dst->SlicePitch(dstMip) == slicePitch && dst->MipDepth(dstMip) >= depth)
  {
    std::memcpy(out, whole.data(),
                std::min(whole.size(), size_t(slicePitch) * dst->MipDepth(dstMip)));
    return;
  }
  // Each row is placed by the pitch of its own side. Only `width` elements are written, so what
  // lies beside the region in the destination is kept.
  for (uint32_t d = 0; d < depth; ++d)
    for (uint32_t r = 0; r < height; ++r)
      std::memcpy(out + (z + d) * dst->SlicePitch(dstMip) + (y + r) * dst->RowPitch(dstMip) +
                    x * bytes,
                  rows + d * slicePitch + r * rowPitch, size_t(width) * bytes);
}

void DeviceContext::CopyStructureCount(const BufferPtr& destination, uint32_t byteOffset,
                                       const UnorderedAccessViewPtr& view)
{
  if (!destination || !view || !view->GetCounterBuffer() ||
      byteOffset + 4 > destination->GetDesc().ByteWidth)
    return;
  // The 4-byte count moves from buffer to buffer within GL without a read back. Placed at the
  // right offset, it can serve an indirect draw or dispatch as its argument.
  glCopyNamedBufferSubData(view->GetCounterBuffer(), destination->GetGlName(), 0, byteOffset, 4);
}

void DeviceContext::GenerateMips(const ShaderResourceViewPtr& view)
{
  // Buffer views have no mip levels and GL would reject them. For a texture the lower levels are
  // computed from the base level, so that one must be written before this call.
  if (view && view->GetGlName() && view->GetGlTarget() != GL_SHADER_STORAGE_BUFFER &&
      view->GetGlTarget() != GL_TEXTURE_BUFFER)
    glGenerateTextureMipmap(view->GetGlName());
}
}
}
