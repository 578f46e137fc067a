/*
 * Implements the GPU layer's objects on top of OpenGL: buffers and textures own GL storage, views
 * select a range or format of a resource, and samplers and shaders wrap their GL counterparts.
 * Each object holds the device and takes a serial from it, and a view also holds its resource, so
 * a GL name the view borrows outlives it. A texture constructor fills in the size, format and
 * usage fields before calling Create, which allocates from them. Shaders compile on demand, one
 * variant per preceding stage. Destructors delete GL names only while the device's context is
 * current on the thread.
 */
#include "platform/gpu/GpuObjects.h"

#include "platform/gpu/GlConvert.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlFormats.h"
#include "platform/shader/ShaderBytecode.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace Platform
{
namespace Gpu
{
using detail::GlFormat;
using detail::GlFormatInfo;

// ---------------------------------------------------------------------------
// DeviceChild and Resource

DeviceChild::DeviceChild(std::shared_ptr<detail::GlDevice> device) : m_Device(std::move(device))
{
  // The counter is incremented before it is returned, so the first serial is 1. That leaves 0 free
  // to mark an absent stage in a linked program's key.
  m_Serial = m_Device->NextSerial();
}

DeviceChild::~DeviceChild() = default;

// GL deletes names in whichever context is current, so a delete issued with another context could
// hit an unrelated object with the same number. Destructors therefore ask here first and leave the
// name alone when the answer is false.
bool DeviceChild::CanReleaseGl() const
{
  return m_Device && m_Device->IsCurrent();
}

Resource::Resource(std::shared_ptr<detail::GlDevice> device, ResourceDimension dimension)
  : DeviceChild(std::move(device)), m_Dimension(dimension)
{
}

// ---------------------------------------------------------------------------
// Buffer

Buffer::Buffer(std::shared_ptr<detail::GlDevice> device, const BufferDesc& desc,
               const SubresourceData* initialData)
  : Resource(std::move(device), ResourceDimension::Buffer), m_Desc(desc)
{
  // The storage allocated below cannot be respecified, so everything done to it later must be
  // allowed here. GL_DYNAMIC_STORAGE_BIT permits updates from client memory, and the map bits
  // permit mapping for reading or writing.
  GLbitfield flags = 0;
  switch (desc.Usage)
  {
  case Usage::Immutable: flags = 0; break;
  case Usage::Default: flags = GL_DYNAMIC_STORAGE_BIT; break;
  case Usage::Dynamic: flags = GL_DYNAMIC_STORAGE_BIT | GL_MAP_WRITE_BIT; break;
  case Usage::Staging: flags = GL_DYNAMIC_STORAGE_BIT | GL_MAP_READ_BIT | GL_MAP_WRITE_BIT; break;
  }
  glCreateBuffers(1, &m_Name);
  const void* data = initialData ? initialData->pSysMem : nullptr;
  // GL rejects a storage size of zero, so an empty buffer still gets one byte.
  glNamedBufferStorage(m_Name, std::max<GLsizeiptr>(desc.ByteWidth, 1), data, flags);
  // Contents without initial data start zeroed, so counters and unwritten
  // ranges read as zero rather than as whatever the driver left there.
  if (!data && desc.Usage != Usage::Immutable)
    glClearNamedBufferData(m_Name, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
}

Buffer::~Buffer()
{
  if (m_Name && CanReleaseGl())
  {
    if (m_Mapped)
      glUnmapNamedBuffer(m_Name);
    glDeleteBuffers(1, &m_Name);
  }
}

// ---------------------------------------------------------------------------
// Texture

Texture::Texture(std::shared_ptr<detail::GlDevice> device, ResourceDimension dimension)
  : Resource(std::move(device), dimension)
{
}

Texture::~Texture()
{
  if (m_Name && CanReleaseGl())
    glDeleteTextures(1, &m_Name);
}

// Each level halves the size, rounding down, and stops at 1. A width of 200 gives 25 at mip 3,
// while a width of 5 would give 0 there and is raised to 1.
uint32_t Texture::MipWidth(uint32_t mip) const
{
  return std::max(1u, m_Width >> mip);
}

uint32_t Texture::MipHeight(uint32_t mip) const
{
  return std::max(1u, m_Height >> mip);
}

uint32_t Texture::MipDepth(uint32_t mip) const
{
  return std::max(1u, m_Depth >> mip);
}

// Bytes from one row to the next in tightly packed data, where a row of a compressed format is a
// row of blocks. A mip 10 pixels wide takes 40 bytes in RGBA8, but in BC1 it takes (10 + 3) / 4 =
// 3 blocks of 8 bytes, so 24.
uint32_t Texture::RowPitch(uint32_t mip) const
{
  const GlFormatInfo& info = GlFormat(m_Format);
  if (info.Compressed)
    return ((MipWidth(mip) + 3) / 4) * info.Bytes;
  return MipWidth(mip) * info.Bytes;
}

// Continues the RowPitch rule vertically: a 10x10 BC1 mip has 3 block rows of 24 bytes, so 72
// bytes per slice.
uint32_t Texture::SlicePitch(uint32_t mip) const
{
  const GlFormatInfo& info = GlFormat(m_Format);
  const uint32_t rows = info.Compressed ? (MipHeight(mip) + 3) / 4 : MipHeight(mip);
  return RowPitch(mip) * rows;
}

// Subresources are laid out mip by mip within a slice, then slice after slice, with no padding.
// For a 4x4 RGBA8 array with three mips the sizes are 64, 16 and 4 bytes, so subresource 3, the
// top mip of slice 1, starts at 84. Volume mips count all their depth slices. An index past the
// end stops at the total size.
size_t Texture::SubresourceOffset(uint32_t subresource) const
{
  size_t offset = 0;
  for (uint32_t s = 0; s < subresource && s < SubresourceCount(); ++s)
  {
    const uint32_t mip = s % m_MipLevels;
    offset += static_cast<size_t>(SlicePitch(mip)) * MipDepth(mip);
  }
  return offset;
}

// The offset one past the last subresource is the size of the whole CPU copy.
size_t Texture::CpuBytes() const
{
  return SubresourceOffset(SubresourceCount());
}

// Runs from the constructors of the derived classes once the format, size, mip count, array size
// and usage are set, because the allocation and the offsets are computed from those fields.
void Texture::Create(uint32_t sampleCount, bool cube, const SubresourceData* initialData)
{
  m_MappedFlags.assign(SubresourceCount(), false);
  const GlFormatInfo& info = GlFormat(m_Format);
  // Staging and dynamic textures keep a zeroed copy in system memory, laid out as
  // SubresourceOffset describes. It has to exist before the staging branch below copies initial
  // data into it.
  if (m_Usage == Usage::Staging || m_Usage == Usage::Dynamic)
    m_CpuData.assign(CpuBytes(), 0);
  // A staging texture lives in system memory alone: it gets no GL name, and Create ends here after
  // copying any initial data.
  if (m_Usage == Usage::Staging)
  {
    m_Target = 0;
    if (initialData)
      for (uint32_t sub = 0; sub < SubresourceCount(); ++sub)
      {
        const uint32_t mip = sub % m_MipLevels;
        const uint8_t* src = static_cast<const uint8_t*>(initialData[sub].pSysMem);
        if (!src)
          continue;
        // A pitch of zero means the source rows are tightly packed.
        const uint32_t rowPitch =
          initialData[sub].SysMemPitch ? initialData[sub].SysMemPitch : RowPitch(mip);
        // Dividing the slice by the row gives pixel rows, or block rows for compressed formats, so
        // the copy below works for both. The 10x10 BC1 mip gives 72 / 24 = 3.
        const uint32_t rows = SlicePitch(mip) / RowPitch(mip);
        uint8_t* dst = m_CpuData.data() + SubresourceOffset(sub);
        for (uint32_t z = 0; z < MipDepth(mip); ++z)
          for (uint32_t y = 0; y < rows; ++y)
          {
            // Without a slice pitch, the depth slices of a volume are taken to follow each other
            // directly at the source's row pitch.
            const size_t slicePitch = initialData[sub].SysMemSlicePitch
                                        ? initialData[sub].SysMemSlicePitch
                                        : size_t(rowPitch) * rows;
            // Source and destination step by different pitches, and only the packed row length is
            // copied, so padding in the source is dropped. With 4 rows per slice, row 2 of depth
            // slice 1 lands in destination row 6.
            std::memcpy(dst + (size_t(z) * rows + y) * RowPitch(mip),
                        src + z * slicePitch + size_t(y) * rowPitch, RowPitch(mip));
          }
      }
    return;
  }
  // A format GL cannot store leaves the texture without a GL name. Upload, Download and
  // AttachTexture test the name and do nothing in that case.
  if (info.InternalFormat == 0)
    return;

  if (m_Dimension == ResourceDimension::Texture3D)
    m_Target = GL_TEXTURE_3D;
  else if (sampleCount > 1)
    m_Target = m_ArraySize > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
  else if (cube)
    m_Target = m_ArraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
  else
    m_Target = m_ArraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;

  // The target chosen above is fixed for the life of the name, and views and transfers later
  // depend on it. For cubes, 6 layers make a plain cube map and 12 make an array of two cubes.
  glCreateTextures(m_Target, 1, &m_Name);
  const GLsizei levels = static_cast<GLsizei>(m_MipLevels);
  const GLenum internal = info.InternalFormat;
  // These calls allocate every mip level at once with a fixed format. Such immutable storage is
  // also what glTextureView requires of the texture it is given.
  switch (m_Target)
  {
  case GL_TEXTURE_2D:
  // For a cube map this one call allocates all six faces.
  case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(m_Name, levels, internal, m_Width, m_Height); break;
  case GL_TEXTURE_2D_ARRAY:
  case GL_TEXTURE_CUBE_MAP_ARRAY:
    // The depth argument is the layer count. For a cube array GL counts faces, not cubes, which
    // matches m_ArraySize.
    glTextureStorage3D(m_Name, levels, internal, m_Width, m_Height, m_ArraySize);
    break;
  case GL_TEXTURE_3D:
    glTextureStorage3D(m_Name, levels, internal, m_Width, m_Height, m_Depth);
    break;
  case GL_TEXTURE_2D_MULTISAMPLE:
    // GL_TRUE asks for fixed sample locations, the same for every texel. GL requires this setting
    // to agree between attachments when a framebuffer mixes multisampled textures with
    // renderbuffers.
    glTextureStorage2DMultisample(m_Name, sampleCount, internal, m_Width, m_Height, GL_TRUE);
    break;
  case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
    glTextureStorage3DMultisample(m_Name, sampleCount, internal, m_Width, m_Height, m_ArraySize,
                                  GL_TRUE);
    break;
  default: break;
  }
  // GL has no pixel upload for multisampled textures, so initial data applies to single-sampled
  // ones. Entries with a null pointer are skipped and their subresource keeps undefined contents.
  if (initialData && sampleCount <= 1)
    for (uint32_t sub = 0; sub < SubresourceCount(); ++sub)
      if (initialData[sub].pSysMem)
        Upload(sub, nullptr, initialData[sub].pSysMem, initialData[sub].SysMemPitch,
               initialData[sub].SysMemSlicePitch);
}

// Writes client memory into one subresource, or into the box of it that is given. Pitches are in
// bytes, and zero means tightly packed rows or slices. Without a GL name, without data or with an
// index out of range, nothing happens.
void Texture::Upload(uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch,
                     uint32_t slicePitch)
{
  if (!m_Name || !data || subresource >= SubresourceCount())
    return;
  const GlFormatInfo& info = GlFormat(m_Format);
  // The index counts mips first, then slices: with 4 mip levels, subresource 6 is mip 2 of slice
  // 1.
  const uint32_t mip = subresource % m_MipLevels;
  const uint32_t slice = subresource / m_MipLevels;
  Box region;
  region.right = MipWidth(mip);
  region.bottom = MipHeight(mip);
  region.back = MipDepth(mip);
  // A box replaces the whole-mip region. Its right, bottom and back edges are exclusive, as the
  // subtractions below show.
  if (box)
    region = *box;
  const GLsizei width = static_cast<GLsizei>(region.right - region.left);
  const GLsizei height = static_cast<GLsizei>(region.bottom - region.top);
  const GLsizei depth = static_cast<GLsizei>(region.back - region.front);
  // An empty or inverted box uploads nothing.
  if (width <= 0 || height <= 0 || depth <= 0)
    return;

  // Everything but a plain 2D texture goes through the three-dimensional calls, including cube
  // maps, whose faces are addressed as layers 0 to 5.
  const bool layered = m_Target != GL_TEXTURE_2D;
  // For a volume the third coordinate is a depth position inside the mip; for arrays and cubes it
  // is the layer.
  const GLint z =
    m_Target == GL_TEXTURE_3D ? static_cast<GLint>(region.front) : static_cast<GLint>(slice);
  if (info.Compressed)
  {
    const uint32_t blocksWide = (static_cast<uint32_t>(width) + 3) / 4;
    const uint32_t blocksHigh = (static_cast<uint32_t>(height) + 3) / 4;
    // GL checks this size against the region, so partial blocks are rounded up: a 10x6 region in
    // BC1 is 3 by 2 blocks of 8 bytes, 48 in total.
    const GLsizei bytes = static_cast<GLsizei>(blocksWide * blocksHigh * info.Bytes * depth);
    if (layered)
      glCompressedTextureSubImage3D(m_Name, mip, region.left, region.top, z, width, height, depth,
                                    info.InternalFormat, bytes, data);
    else
      glCompressedTextureSubImage2D(m_Name, mip, region.left, region.top, width, height,
                                    info.InternalFormat, bytes, data);
    return;
  }
  // GL measures the row length in pixels, not bytes: a pitch of 256 bytes in RGBA8 becomes 64.
  // Zero makes GL use the width of the region.
  const uint32_t rowLength = (rowPitch && info.Bytes) ? rowPitch / info.Bytes : 0;
  // Likewise counted in rows: a slice pitch of 16384 bytes with a row pitch of 256 gives 64.
  const uint32_t imageHeight = (slicePitch && rowPitch) ? slicePitch / rowPitch : 0;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowLength));
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(imageHeight));
  if (layered)
    glTextureSubImage3D(m_Name, mip, region.left, region.top, z, width, height, depth,
                        info.PixelFormat, info.PixelType, data);
  else
    glTextureSubImage2D(m_Name, mip, region.left, region.top, width, height, info.PixelFormat,
                        info.PixelType, data);
  // Unpack settings belong to the context, not to this texture, so leaving them set would skew
  // later uploads that expect packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

// Reads one whole subresource back into client memory, including every depth slice for a volume.
// The capacity is in bytes and is passed on to GL, which raises an error instead of writing when
// the result would not fit.
void Texture::Download(uint32_t subresource, void* data, size_t capacity) const
{
  const GlFormatInfo& info = GlFormat(m_Format);
  // The window's buffer has no texture name, so it is read from the window framebuffer. This test
  // has to come before the check for a missing name.
  if (m_WindowBuffer && data && subresource == 0)
  {
    detail::ReadWindowRows(m_Width, m_Height, info.PixelFormat, info.PixelType, info.Bytes,
                           static_cast<uint8_t*>(data), capacity);
    return;
  }
  if (!m_Name || !data || subresource >= SubresourceCount())
    return;
  const uint32_t mip = subresource % m_MipLevels;
  const uint32_t slice = subresource / m_MipLevels;
  const bool layered = m_Target != GL_TEXTURE_2D;
  // Arrays and cubes read the single layer of the subresource; a volume starts at depth 0 and
  // takes the full depth of the mip.
  const GLint z = layered && m_Target != GL_TEXTURE_3D ? static_cast<GLint>(slice) : 0;
  const GLsizei depth = m_Target == GL_TEXTURE_3D ? static_cast<GLsizei>(MipDepth(mip)) : 1;
  if (info.Compressed)
  {
    glGetCompressedTextureSubImage(m_Name, mip, 0, 0, z, MipWidth(mip), MipHeight(mip), depth,
                                   static_cast<GLsizei>(capacity), data);
    return;
  }
  glGetTextureSubImage(m_Name, mip, 0, 0, z, MipWidth(mip), MipHeight(mip), depth, info.PixelFormat,
                       info.PixelType, static_cast<GLsizei>(capacity), data);
}

namespace
{
// Counts the levels down to 1x1x1, halving the largest side as the Mip functions do. A 256x64
// texture has 9 levels, a 5x5 one has 3 (5, 2, 1), and a size of 0 or 1 gives 1.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
  uint32_t largest = std::max(width, std::max(height, depth));
  uint32_t levels = 1;
  while (largest > 1)
  {
    largest >>= 1;
    ++levels;
  }
  return levels;
}
}

Texture2D::Texture2D(std::shared_ptr<detail::GlDevice> device, const Texture2DDesc& desc,
                     const SubresourceData* initialData)
  : Texture(std::move(device), ResourceDimension::Texture2D), m_Desc(desc)
{
  // The storage format also depends on how the texture will be bound, so m_Format can differ from
  // the format in m_Desc. Size calculations and transfers use m_Format.
  m_Format = detail::StorageFormat(desc.Format, desc.BindFlags);
  m_Width = std::max(1u, desc.Width);
  m_Height = std::max(1u, desc.Height);
  m_Depth = 1;
  // Zero levels in the description asks for the full chain. The resolved count is written back to
  // m_Desc so that readers of the description see the real number.
  m_MipLevels = desc.MipLevels ? desc.MipLevels : FullMipCount(m_Width, m_Height, 1);
  m_Desc.MipLevels = m_MipLevels;
  m_ArraySize = std::max(1u, desc.ArraySize);
  m_Usage = desc.Usage;
  m_BindFlags = desc.BindFlags;
  Create(desc.SampleDesc.Count, (desc.MiscFlags & ResourceMisc::TextureCube) != 0, initialData);
}

Texture2D::Texture2D(std::shared_ptr<detail::GlDevice> device, const Texture2DDesc& desc,
                     WindowBuffer)
  : Texture(std::move(device), ResourceDimension::Texture2D), m_Desc(desc)
{
  // This constructor wraps the window's own framebuffer, so it does not call Create and no GL name
  // or storage is made. The flag routes Download and render target views to the framebuffer
  // instead.
  m_WindowBuffer = true;
  m_Format = desc.Format;
  m_Width = std::max(1u, desc.Width);
  m_Height = std::max(1u, desc.Height);
  m_MipLevels = 1;
  // The stored description is rewritten to what the window can be: one mip, one layer, default
  // usage and render target binding, whatever the caller passed.
  m_Desc.MipLevels = 1;
  m_Desc.ArraySize = 1;
  m_Desc.Usage = Usage::Default;
  m_Desc.BindFlags = BindFlag::RenderTarget;
  m_BindFlags = BindFlag::RenderTarget;
  // Create normally sizes this list; here the single subresource needs its entry set by hand.
  m_MappedFlags.assign(1, false);
}

Texture3D::Texture3D(std::shared_ptr<detail::GlDevice> device, const Texture3DDesc& desc,
                     const SubresourceData* initialData)
  : Texture(std::move(device), ResourceDimension::Texture3D), m_Desc(desc)
{
  m_Format = desc.Format;
  m_Width = std::max(1u, desc.Width);
  m_Height = std::max(1u, desc.Height);
  m_Depth = std::max(1u, desc.Depth);
  // Depth takes part in the chain length, so a 4x4x16 volume gets 5 levels, with width and height
  // staying at 1 for the last two.
  m_MipLevels = desc.MipLevels ? desc.MipLevels : FullMipCount(m_Width, m_Height, m_Depth);
  m_Desc.MipLevels = m_MipLevels;
  m_ArraySize = 1;
  m_Usage = desc.Usage;
  m_BindFlags = desc.BindFlags;
  Create(1, false, initialData);
}

// ---------------------------------------------------------------------------
// Views

View::View(std::shared_ptr<detail::GlDevice> device, std::shared_ptr<Resource> resource,
           const ViewDesc& desc)
  : DeviceChild(std::move(device)), m_Resource(std::move(resource)), m_Desc(desc)
{
}

// m_OwnsName is set when the view made its own GL texture. A borrowed name belongs to the resource
// and must not be deleted here.
View::~View()
{
  if (m_OwnsName && m_Name && CanReleaseGl())
    glDeleteTextures(1, &m_Name);
}

// Gives the view either the texture's own GL name or a new GL view of it. The texture itself is
// enough when the view covers the whole range with the same format and target and does not read
// stencil; anything else needs a separate name that this object then owns.
void View::AttachTexture(bool wholeRange, uint32_t levels, uint32_t layers)
{
  const Texture& texture = static_cast<const Texture&>(*m_Resource);
  const GlFormatInfo& storage = GlFormat(texture.GetFormat());
  const GlFormatInfo& wanted = GlFormat(m_Desc.Format);
  // These two formats select the stencil part of a combined depth-stencil texture.
  const bool stencil = m_Desc.Format == Format::X24_Typeless_G8_UInt ||
                       m_Desc.Format == Format::X32_Typeless_G8X24_UInt;
  // Depth textures are always read in their own format.
  const bool sameFormat =
    storage.Depth || wanted.InternalFormat == storage.InternalFormat || wanted.InternalFormat == 0;
  const unsigned target = detail::ToGlTextureTarget(m_Desc.ViewDimension);
  if (sameFormat && wholeRange && !stencil && target == texture.GetGlTarget())
  {
    m_Name = texture.GetGlName();
    m_Target = target;
    return;
  }
  // Without GL storage there is nothing to view, and the name is left unset.
  if (!texture.GetGlName())
    return;
  // The requested format wins except for depth storage, which keeps its own, and for formats
  // without a table row. An sRGB view of RGBA8 storage, for instance, becomes GL_SRGB8_ALPHA8.
  const GLenum internal =
    storage.Depth || wanted.InternalFormat == 0 ? storage.InternalFormat : wanted.InternalFormat;
  // glTextureView needs a name that has no target yet. glCreateTextures would already give it one
  // and the view would fail, so this must stay glGenTextures.
  glGenTextures(1, &m_Name);
  glTextureView(m_Name, target, texture.GetGlName(), internal, m_Desc.MostDetailedMip, levels,
                target == GL_TEXTURE_3D ? 0 : m_Desc.FirstArraySlice,
                target == GL_TEXTURE_3D ? 1 : layers);
  // The stencil mode is a parameter of the texture object. Setting it on the shared name would
  // change depth reads through other views, which is why a stencil view never takes the shortcut
  // above.
  if (stencil)
    glTextureParameteri(m_Name, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX);
  m_OwnsName = true;
  m_Target = target;
}

namespace
{
// Element size used for the view's range: 4 for raw views, the stride for structured buffers,
// otherwise the size of the format. The order matters, as a raw view of a structured buffer still
// counts in 4-byte units. A format of unknown size falls back to 4.
uint32_t BufferElementBytes(const Buffer& buffer, const ViewDesc& desc)
{
  if (desc.Flags & BufferViewFlag::Raw)
    return 4;
  if (buffer.GetDesc().MiscFlags & ResourceMisc::BufferStructured)
    return buffer.GetDesc().StructureByteStride;
  const uint32_t bytes = FormatElementBytes(desc.Format);
  return bytes ? bytes : 4;
}

bool IsTypedBufferView(const Buffer& buffer, const ViewDesc& desc)
{
  return (desc.Flags & BufferViewFlag::Raw) == 0 &&
         (buffer.GetDesc().MiscFlags & ResourceMisc::BufferStructured) == 0 &&
         desc.Format != Format::Unknown;
}

// A GL buffer texture over a typed range of a buffer.
unsigned MakeBufferTexture(const Buffer& buffer, const ViewDesc& desc, uint32_t offset,
                           uint32_t size)
{
  const GlFormatInfo& info = GlFormat(desc.Format);
  unsigned name = 0;
  glCreateTextures(GL_TEXTURE_BUFFER, 1, &name);
  // The texture refers to the buffer's storage without copying it, so later writes to the buffer
  // show up through it.
  glTextureBufferRange(name, info.InternalFormat, buffer.GetGlName(), offset, size);
  return name;
}

// Clamps the requested layers to those that exist from the first slice on. With 6 layers, a first
// slice of 4 and a larger request, the result is 2. The early return keeps the unsigned
// subtraction from wrapping when the first slice lies past the end.
uint32_t LayerCount(const Texture& texture, const ViewDesc& desc)
{
  const uint32_t available = texture.GetDimension() == ResourceDimension::Texture3D
                               ? texture.GetDepth()
                               : texture.GetArraySize();
  if (desc.FirstArraySlice >= available)
    return 1;
  return std::min(desc.ArraySize, available - desc.FirstArraySlice);
}
}

// With a stride of 12, a view starting at element 16 begins at byte 192. Texture views have no
// byte range and report 0.
uint32_t View::ByteOffset() const
{
  if (m_Resource->GetDimension() != ResourceDimension::Buffer)
    return 0;
  return m_Desc.FirstElement * BufferElementBytes(static_cast<const Buffer&>(*m_Resource), m_Desc);
}

uint32_t View::ByteSize() const
{
  if (m_Resource->GetDimension() != ResourceDimension::Buffer)
    return 0;
  return m_Desc.NumElements * BufferElementBytes(static_cast<const Buffer&>(*m_Resource), m_Desc);
}

// Typed views need a buffer texture so that GL converts the elements, and the view owns it. Raw
// and structured views borrow the buffer's name as a storage buffer, with ByteOffset and ByteSize
// describing the range. m_Target records which case applies.
void View::AttachBuffer()
{
  const Buffer& buffer = static_cast<const Buffer&>(*m_Resource);
  if (IsTypedBufferView(buffer, m_Desc))
  {
    m_Name = MakeBufferTexture(buffer, m_Desc, ByteOffset(), ByteSize());
    m_Target = GL_TEXTURE_BUFFER;
    m_OwnsName = true;
  }
  else
  {
    m_Name = buffer.GetGlName();
    m_Target = GL_SHADER_STORAGE_BUFFER;
  }
}

ShaderResourceView::ShaderResourceView(std::shared_ptr<detail::GlDevice> device,
                                       std::shared_ptr<Resource> resource, const ViewDesc& desc)
  : View(std::move(device), std::move(resource), desc)
{
  if (m_Resource->GetDimension() == ResourceDimension::Buffer)
  {
    AttachBuffer();
    return;
  }
  const Texture& texture = static_cast<const Texture&>(*m_Resource);
  // Limits the mip count to what remains below the first mip: in a texture with 5 levels, starting
  // at 2 and asking for more gives 3. The inner minimum keeps the subtraction at 1 or more for a
  // first mip out of range.
  const uint32_t levels =
    std::min(m_Desc.MipLevels,
             texture.GetMipLevels() - std::min(m_Desc.MostDetailedMip, texture.GetMipLevels() - 1));
  const uint32_t layers = LayerCount(texture, m_Desc);
  // AttachTexture may share the texture's own name only if no mip or layer is left out, since that
  // name exposes them all. Volumes have no array layers to compare.
  const bool wholeRange = m_Desc.MostDetailedMip == 0 && levels == texture.GetMipLevels() &&
                          (texture.GetDimension() == ResourceDimension::Texture3D ||
                           (m_Desc.FirstArraySlice == 0 && layers == texture.GetArraySize()));
  AttachTexture(wholeRange, levels, layers);
}

UnorderedAccessView::UnorderedAccessView(std::shared_ptr<detail::GlDevice> device,
                                         std::shared_ptr<Resource> resource, const ViewDesc& desc)
  : View(std::move(device), std::move(resource), desc)
{
  if (m_Resource->GetDimension() == ResourceDimension::Buffer)
  {
    AttachBuffer();
    if (m_Desc.Flags & (BufferViewFlag::Append | BufferViewFlag::Counter))
    {
      // Append and counter views carry a hidden count in a separate 4-byte buffer owned by this
      // view, so two views of the same buffer count independently. It starts at zero and can be
      // updated from client memory.
      glCreateBuffers(1, &m_Counter);
      const uint32_t zero = 0;
      glNamedBufferStorage(m_Counter, sizeof(zero), &zero, GL_DYNAMIC_STORAGE_BIT);
    }
    return;
  }
  // Image units bind a mip of the texture directly, in the view's format.
  const Texture& texture = static_cast<const Texture&>(*m_Resource);
  m_Name = texture.GetGlName();
  m_Target = texture.GetGlTarget();
  m_Level = static_cast<int>(m_Desc.MostDetailedMip);
  m_Layer = static_cast<int>(m_Desc.FirstArraySlice);
  // Array and volume views bind every layer (the shader indexes them);
  // a 2D view of an array texture binds its one slice.
  m_Layered = m_Desc.ViewDimension == ViewDimension::Texture2DArray ||
              m_Desc.ViewDimension == ViewDimension::Texture3D ||
              m_Desc.ViewDimension == ViewDimension::TextureCube;
}

// Frees just the counter; the View destructor, which runs next, deals with the view's own name.
UnorderedAccessView::~UnorderedAccessView()
{
  if (m_Counter && CanReleaseGl())
    glDeleteBuffers(1, &m_Counter);
}

// AttachBuffer sets this target for typed buffer views alone, so the target tells them apart from
// raw and structured ones.
bool UnorderedAccessView::IsTypedBuffer() const
{
  return m_Target == GL_TEXTURE_BUFFER;
}

RenderTargetView::RenderTargetView(std::shared_ptr<detail::GlDevice> device,
                                   std::shared_ptr<Resource> resource, const ViewDesc& desc)
  : View(std::move(device), std::move(resource), desc)
{
  // The window's buffer is the window's framebuffer: no GL name to attach.
  if (m_Resource->IsWindowBuffer())
    return;
  const Texture& texture = static_cast<const Texture&>(*m_Resource);
  const uint32_t layers = LayerCount(texture, m_Desc);
  const GlFormatInfo& storage = GlFormat(texture.GetFormat());
  const GlFormatInfo& wanted = GlFormat(m_Desc.Format);
  // A framebuffer attachment names its mip and layer itself, so the texture can be attached
  // directly unless the format has to change.
  if (wanted.InternalFormat == 0 || wanted.InternalFormat == storage.InternalFormat)
  {
    m_Name = texture.GetGlName();
    m_Target = texture.GetGlTarget();
    m_Level = static_cast<int>(m_Desc.MostDetailedMip);
    m_Layer = static_cast<int>(m_Desc.FirstArraySlice);
  }
  else
  {
    // Another format of a compatible class (an sRGB view, say) needs a GL view.
    AttachTexture(false, 1, layers);
    // The GL view already begins at the chosen mip and slice, so positions inside it count from
    // zero. Using the original numbers here would apply the offset twice.
    m_Level = 0;
    m_Layer = 0;
  }
  // Layered means that a shader may choose the layer to draw to; with a single layer, m_Layer
  // alone says where drawing goes.
  m_Layered = (m_Desc.ViewDimension == ViewDimension::Texture2DArray ||
               m_Desc.ViewDimension == ViewDimension::Texture3D) &&
              layers > 1;
}

// Borrows the texture's name and records the mip and slice, without a GL view: depth textures keep
// their own format, so there is no format to change.
DepthStencilView::DepthStencilView(std::shared_ptr<detail::GlDevice> device,
                                   std::shared_ptr<Resource> resource, const ViewDesc& desc)
  : View(std::move(device), std::move(resource), desc)
{
  const Texture& texture = static_cast<const Texture&>(*m_Resource);
  m_Name = texture.GetGlName();
  m_Target = texture.GetGlTarget();
  m_Level = static_cast<int>(m_Desc.MostDetailedMip);
  m_Layer = static_cast<int>(m_Desc.FirstArraySlice);
  m_Layered =
    m_Desc.ViewDimension == ViewDimension::Texture2DArray && LayerCount(texture, m_Desc) > 1;
}

// A format without stencil, such as D16_UNorm, needs just the depth flag; a combined format needs
// both.
bool DepthStencilView::IsReadOnly() const
{
  const bool stencil = GlFormat(static_cast<const Texture&>(*m_Resource).GetFormat()).Stencil;
  return IsDepthReadOnly() && (!stencil || IsStencilReadOnly());
}

// ---------------------------------------------------------------------------
// States, layouts and shaders

BlendState::BlendState(std::shared_ptr<detail::GlDevice> device, const BlendDesc& desc)
  : DeviceChild(std::move(device)), m_Desc(desc)
{
}

RasterizerState::RasterizerState(std::shared_ptr<detail::GlDevice> device,
                                 const RasterizerDesc& desc)
  : DeviceChild(std::move(device)), m_Desc(desc)
{
}

DepthStencilState::DepthStencilState(std::shared_ptr<detail::GlDevice> device,
                                     const DepthStencilDesc& desc)
  : DeviceChild(std::move(device)), m_Desc(desc)
{
}

SamplerState::SamplerState(std::shared_ptr<detail::GlDevice> device, const SamplerDesc& desc)
  : DeviceChild(std::move(device)), m_Desc(desc)
{
  // The parameters are applied once here, and the sampler name is reused from then on.
  glCreateSamplers(1, &m_Name);
  detail::ApplySamplerDesc(m_Name, desc);
}

SamplerState::~SamplerState()
{
  if (m_Name && CanReleaseGl())
    glDeleteSamplers(1, &m_Name);
}

InputLayout::InputLayout(std::shared_ptr<detail::GlDevice> device, std::vector<Element> elements)
  : DeviceChild(std::move(device)), m_Elements(std::move(elements))
{
}

Shader::Shader(std::shared_ptr<detail::GlDevice> device,
               std::shared_ptr<const Platform::ShaderBytecode> code)
  : DeviceChild(std::move(device)), m_Code(std::move(code))
{
}

// Drops the linked programs that contain this shader first. They are keyed by its serial, which is
// not given out again, so they could no longer be found. Entries with a zero name are failed
// compiles and have nothing to delete.
Shader::~Shader()
{
  if (m_Device)
    m_Device->ForgetShader(m_Serial);
  if (CanReleaseGl())
    for (const auto& entry : m_GlShaders)
      if (entry.second)
        glDeleteShader(entry.second);
}

ShaderStage Shader::GetStage() const
{
  return m_Code->Stage;
}

// The stage assumed to feed this one when nothing more specific is known. Vertex and compute
// shaders have no preceding stage, shown as -1; a domain shader follows a hull shader, and the
// rest default to the vertex stage.
int Shader::DefaultProducer() const
{
  switch (m_Code->Stage)
  {
  case ShaderStage::Vertex:
  case ShaderStage::Compute: return -1;
  case ShaderStage::Domain: return static_cast<int>(ShaderStage::Hull);
  default: return static_cast<int>(ShaderStage::Vertex);
  }
}

// Returns the compiled shader for a given preceding stage, compiling it the first time. Results
// are cached by producer, because the GLSL text is adapted to the stage before it. On failure it
// returns 0 and leaves the compiler's message in m_Log. The context must be current.
unsigned Shader::GetGlShader(int producer) const
{
  for (const auto& entry : m_GlShaders)
    if (entry.first == producer)
      return entry.second;
  // Indexed by the numeric value of ShaderStage, so the order here must follow that enum.
  static const GLenum kTypes[kStageCount] = {GL_VERTEX_SHADER,       GL_GEOMETRY_SHADER,
                                             GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                             GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
  // A negative producer means no preceding stage, and the source is used unchanged.
  const std::string text =
    producer < 0 ? m_Code->Glsl
                 : Platform::GlslWithProducer(m_Code->Glsl, static_cast<ShaderStage>(producer));
  GLuint shader = glCreateShader(kTypes[static_cast<int>(m_Code->Stage)]);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled)
  {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero. At least one character is kept so that
    // taking the address of the first one is valid even when there is no message.
    m_Log.assign(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &m_Log[0]);
    glDeleteShader(shader);
    shader = 0;
  }
  // Failures are cached too, as 0, so a broken shader is compiled once per producer and not again
  // on each request.
  m_GlShaders.emplace_back(producer, shader);
  return shader;
}
}
}
