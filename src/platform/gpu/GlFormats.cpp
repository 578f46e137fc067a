/*
 * Translates the GPU layer's format numbers into the OpenGL enums and byte sizes that storage,
 * uploads, read-backs and vertex attributes need. Three row helpers fill in entries for colour,
 * depth and block-compressed formats, BuildTable files them under the format's number, and
 * GlFormat looks them up in a table built on its first call and unchanged after that. The public
 * queries at the end read single fields of the same entries, so a size and its GL enums come from
 * one row. A format without a row yields an entry of zeros, recognisable by its zero
 * InternalFormat or Bytes.
 */
#include "platform/gpu/GlFormats.h"

#include <epoxy/gl.h>

#include <unordered_map>

namespace Platform
{
namespace Gpu
{
namespace detail
{
namespace
{
// Colour formats: internal format, client format and type, bytes, integer,
// signed, attribute components, attribute type, normalised.
GlFormatInfo Color(unsigned internal, unsigned pixelFormat, unsigned pixelType, uint32_t bytes,
                   bool integer, bool isSigned, int components, unsigned attribType,
                   bool normalized)
{
  GlFormatInfo info;
  info.InternalFormat = internal;
  info.PixelFormat = pixelFormat;
  info.PixelType = pixelType;
  info.Bytes = bytes;
  info.Integer = integer;
  info.Signed = isSigned;
  info.Components = components;
  info.AttribType = attribType;
  info.Normalized = normalized;
  return info;
}

// Leaves the attribute fields at zero, since a depth format does not feed vertex attributes. The
// Depth flag set here is what makes views keep the texture's own format, and Stencil decides
// whether a read-only depth view must also have read-only stencil.
GlFormatInfo DepthFormat(unsigned internal, unsigned pixelFormat, unsigned pixelType,
                         uint32_t bytes, bool stencil)
{
  GlFormatInfo info;
  info.InternalFormat = internal;
  info.PixelFormat = pixelFormat;
  info.PixelType = pixelType;
  info.Bytes = bytes;
  info.Depth = true;
  info.Stencil = stencil;
  return info;
}

// Bytes means bytes per 4x4 block here, so size calculations must round to blocks when Compressed
// is set. The client format and type stay zero because block data is moved with the compressed
// upload and read-back calls, which take the internal format instead.
GlFormatInfo Compressed(unsigned internal, uint32_t blockBytes)
{
  GlFormatInfo info;
  info.InternalFormat = internal;
  info.Bytes = blockBytes;
  info.Compressed = true;
  return info;
}

// Builds the rows in the order of the enum's numbers, apart from the blue-first formats, where the
// UNorm and Typeless entries are grouped by shared layout. A new format needs a row here,
// otherwise the layer treats it as unusable.
std::unordered_map<uint32_t, GlFormatInfo> BuildTable()
{
  using F = Format;
  std::unordered_map<uint32_t, GlFormatInfo> t;
  // The enum is stored as its plain number, so GlFormat must apply the same cast when it searches.
  // Assigning through the index means a second row for the same format would silently replace the
  // first.
  auto put = [&t](F f, const GlFormatInfo& info) { t[static_cast<uint32_t>(f)] = info; };

  // The format table: one row per format, kept one line each.
  // clang-format off
  const GlFormatInfo rgba32f = Color(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, true, 4, GL_FLOAT, false);
  // GL has no typeless storage, so a typeless format borrows a concrete one of the same size. Here
  // that is the float variant, and a view asking for another format gets its own GL view.
  put(F::R32G32B32A32_Typeless, rgba32f);
  put(F::R32G32B32A32_Float, rgba32f);
  // Integer rows need the _INTEGER client formats: GL rejects a transfer between an integer
  // texture and a client format such as GL_RGBA.
  put(F::R32G32B32A32_UInt, Color(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, true, false, 4, GL_UNSIGNED_INT, false));
  put(F::R32G32B32A32_SInt, Color(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16, true, true, 4, GL_INT, false));
  const GlFormatInfo rgb32f = Color(GL_RGB32F, GL_RGB, GL_FLOAT, 12, false, true, 3, GL_FLOAT, false);
  put(F::R32G32B32_Typeless, rgb32f);
  put(F::R32G32B32_Float, rgb32f);
  put(F::R32G32B32_UInt, Color(GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, true, false, 3, GL_UNSIGNED_INT, false));
  put(F::R32G32B32_SInt, Color(GL_RGB32I, GL_RGB_INTEGER, GL_INT, 12, true, true, 3, GL_INT, false));
  const GlFormatInfo rgba16f = Color(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, true, 4, GL_HALF_FLOAT, false);
  put(F::R16G16B16A16_Typeless, rgba16f);
  put(F::R16G16B16A16_Float, rgba16f);
  put(F::R16G16B16A16_UNorm, Color(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, false, false, 4, GL_UNSIGNED_SHORT, true));
  put(F::R16G16B16A16_UInt, Color(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, true, false, 4, GL_UNSIGNED_SHORT, false));
  put(F::R16G16B16A16_SNorm, Color(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8, false, true, 4, GL_SHORT, true));
  put(F::R16G16B16A16_SInt, Color(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8, true, true, 4, GL_SHORT, false));
  const GlFormatInfo rg32f = Color(GL_RG32F, GL_RG, GL_FLOAT, 8, false, true, 2, GL_FLOAT, false);
  put(F::R32G32_Typeless, rg32f);
  put(F::R32G32_Float, rg32f);
  put(F::R32G32_UInt, Color(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, true, false, 2, GL_UNSIGNED_INT, false));
  put(F::R32G32_SInt, Color(GL_RG32I, GL_RG_INTEGER, GL_INT, 8, true, true, 2, GL_INT, false));
  // Eight bytes per pixel: four of float depth, one of stencil and three unused. The depth-only
  // and stencil-only variants share this row, because both read the same combined storage and the
  // view picks the aspect.
  const GlFormatInfo d32s8 = DepthFormat(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8, true);
  put(F::R32G8X24_Typeless, d32s8);
  put(F::D32_Float_S8X24_UInt, d32s8);
  put(F::R32_Float_X8X24_Typeless, d32s8);
  put(F::X32_Typeless_G8X24_UInt, d32s8);
  // The _REV packed type puts the first component in the lowest bits: red in bits 0 to 9, green in
  // 10 to 19, blue in 20 to 29 and alpha in 30 and 31.
  const GlFormatInfo rgb10a2 = Color(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, false, false, 4, GL_UNSIGNED_INT_2_10_10_10_REV, true);
  put(F::R10G10B10A2_Typeless, rgb10a2);
  put(F::R10G10B10A2_UNorm, rgb10a2);
  put(F::R10G10B10A2_UInt, Color(GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4, true, false, 4, GL_UNSIGNED_INT_2_10_10_10_REV, false));
  // These small floats have no sign bit, hence Signed is false although the format is a float. All
  // three components share one 32-bit word, so Bytes is 4.
  put(F::R11G11B10_Float, Color(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4, false, false, 3, GL_UNSIGNED_INT_10F_11F_11F_REV, false));
  const GlFormatInfo rgba8 = Color(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, 4, GL_UNSIGNED_BYTE, true);
  put(F::R8G8B8A8_Typeless, rgba8);
  put(F::R8G8B8A8_UNorm, rgba8);
  // Only the internal format differs from the linear row. The bytes in memory are the same, and GL
  // does the sRGB conversion when the texture is sampled.
  put(F::R8G8B8A8_UNorm_SRGB, Color(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false, 4, GL_UNSIGNED_BYTE, true));
  put(F::R8G8B8A8_UInt, Color(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, true, false, 4, GL_UNSIGNED_BYTE, false));
  put(F::R8G8B8A8_SNorm, Color(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4, false, true, 4, GL_BYTE, true));
  put(F::R8G8B8A8_SInt, Color(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4, true, true, 4, GL_BYTE, false));
  const GlFormatInfo rg16f = Color(GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, true, 2, GL_HALF_FLOAT, false);
  put(F::R16G16_Typeless, rg16f);
  put(F::R16G16_Float, rg16f);
  put(F::R16G16_UNorm, Color(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, false, false, 2, GL_UNSIGNED_SHORT, true));
  put(F::R16G16_UInt, Color(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4, true, false, 2, GL_UNSIGNED_SHORT, false));
  put(F::R16G16_SNorm, Color(GL_RG16_SNORM, GL_RG, GL_SHORT, 4, false, true, 2, GL_SHORT, true));
  put(F::R16G16_SInt, Color(GL_RG16I, GL_RG_INTEGER, GL_SHORT, 4, true, true, 2, GL_SHORT, false));
  // The typeless 32-bit format maps to colour storage here and does not count as depth, unlike the
  // typeless depth-stencil formats, whose rows are depth rows.
  put(F::R32_Typeless, Color(GL_R32F, GL_RED, GL_FLOAT, 4, false, true, 1, GL_FLOAT, false));
  put(F::D32_Float, DepthFormat(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false));
  put(F::R32_Float, Color(GL_R32F, GL_RED, GL_FLOAT, 4, false, true, 1, GL_FLOAT, false));
  put(F::R32_UInt, Color(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, true, false, 1, GL_UNSIGNED_INT, false));
  put(F::R32_SInt, Color(GL_R32I, GL_RED_INTEGER, GL_INT, 4, true, true, 1, GL_INT, false));
  // Depth takes 24 bits and stencil 8 of one 32-bit word, so the pixel is 4 bytes, and the four
  // formats of this family share the row.
  const GlFormatInfo d24s8 = DepthFormat(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true);
  put(F::R24G8_Typeless, d24s8);
  put(F::D24_UNorm_S8_UInt, d24s8);
  put(F::R24_UNorm_X8_Typeless, d24s8);
  put(F::X24_Typeless_G8_UInt, d24s8);
  const GlFormatInfo rg8 = Color(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, 2, GL_UNSIGNED_BYTE, true);
  put(F::R8G8_Typeless, rg8);
  put(F::R8G8_UNorm, rg8);
  put(F::R8G8_UInt, Color(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, true, false, 2, GL_UNSIGNED_BYTE, false));
  put(F::R8G8_SNorm, Color(GL_RG8_SNORM, GL_RG, GL_BYTE, 2, false, true, 2, GL_BYTE, true));
  put(F::R8G8_SInt, Color(GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2, true, true, 2, GL_BYTE, false));
  put(F::R16_Typeless, Color(GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, true, 1, GL_HALF_FLOAT, false));
  put(F::R16_Float, Color(GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, true, 1, GL_HALF_FLOAT, false));
  put(F::D16_UNorm, DepthFormat(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false));
  put(F::R16_UNorm, Color(GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, false, false, 1, GL_UNSIGNED_SHORT, true));
  put(F::R16_UInt, Color(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, true, false, 1, GL_UNSIGNED_SHORT, false));
  put(F::R16_SNorm, Color(GL_R16_SNORM, GL_RED, GL_SHORT, 2, false, true, 1, GL_SHORT, true));
  put(F::R16_SInt, Color(GL_R16I, GL_RED_INTEGER, GL_SHORT, 2, true, true, 1, GL_SHORT, false));
  const GlFormatInfo r8 = Color(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, 1, GL_UNSIGNED_BYTE, true);
  put(F::R8_Typeless, r8);
  put(F::R8_UNorm, r8);
  put(F::R8_UInt, Color(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, true, false, 1, GL_UNSIGNED_BYTE, false));
  put(F::R8_SNorm, Color(GL_R8_SNORM, GL_RED, GL_BYTE, 1, false, true, 1, GL_BYTE, true));
  put(F::R8_SInt, Color(GL_R8I, GL_RED_INTEGER, GL_BYTE, 1, true, true, 1, GL_BYTE, false));
  // Shares the single-channel row, so the value is stored in the red channel.
  put(F::A8_UNorm, r8);
  // Four-byte blue-first formats are stored as RGBA and moved with BGRA
  // client order, so the bytes in memory keep their meaning.
  GlFormatInfo bgra8 = Color(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, 4, GL_UNSIGNED_BYTE, true);
  put(F::B8G8R8A8_Typeless, bgra8);
  put(F::B8G8R8A8_UNorm, bgra8);
  put(F::B8G8R8X8_Typeless, bgra8);
  put(F::B8G8R8X8_UNorm, bgra8);
  GlFormatInfo bgra8srgb = bgra8;
  // Copied from the linear row so that the BGRA client order carries over and just the storage
  // changes.
  bgra8srgb.InternalFormat = GL_SRGB8_ALPHA8;
  put(F::B8G8R8A8_UNorm_SRGB, bgra8srgb);
  put(F::B8G8R8X8_UNorm_SRGB, bgra8srgb);
  // BC1 packs a 4x4 block into 8 bytes. The RGBA variant is used so that the format's one-bit
  // alpha survives.
  put(F::BC1_Typeless, Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8));
  put(F::BC1_UNorm, Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8));
  put(F::BC1_UNorm_SRGB, Compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 8));
  put(F::BC2_Typeless, Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16));
  put(F::BC2_UNorm, Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16));
  put(F::BC2_UNorm_SRGB, Compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 16));
  put(F::BC3_Typeless, Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16));
  put(F::BC3_UNorm, Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16));
  put(F::BC3_UNorm_SRGB, Compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 16));
  // BC4 holds one channel in 8 bytes per block and BC5 two channels in 16, which is why their
  // block sizes differ.
  put(F::BC4_Typeless, Compressed(GL_COMPRESSED_RED_RGTC1, 8));
  put(F::BC4_UNorm, Compressed(GL_COMPRESSED_RED_RGTC1, 8));
  put(F::BC4_SNorm, Compressed(GL_COMPRESSED_SIGNED_RED_RGTC1, 8));
  put(F::BC5_Typeless, Compressed(GL_COMPRESSED_RG_RGTC2, 16));
  put(F::BC5_UNorm, Compressed(GL_COMPRESSED_RG_RGTC2, 16));
  put(F::BC5_SNorm, Compressed(GL_COMPRESSED_SIGNED_RG_RGTC2, 16));
  // clang-format on
  return t;
}
}

// The returned reference stays valid for the rest of the program, since both statics are built
// once and not modified. C++ makes their first initialisation thread-safe, so no explicit setup
// call is needed.
const GlFormatInfo& GlFormat(Format format)
{
  static const std::unordered_map<uint32_t, GlFormatInfo> table = BuildTable();
  static const GlFormatInfo none;
  const auto it = table.find(static_cast<uint32_t>(format));
  return it == table.end() ? none : it->second;
}
}

// For example, R8G8B8A8_UNorm gives 4 per pixel and BC1_UNorm gives 8 per block. Code that divides
// by the result must handle the zero of an unlisted format first.
uint32_t FormatElementBytes(Format format)
{
  return detail::GlFormat(format).Bytes;
}

bool FormatIsCompressed(Format format)
{
  return detail::GlFormat(format).Compressed;
}

// The answer follows the storage row, so R24G8_Typeless counts as depth while R32_Typeless does
// not.
bool FormatIsDepth(Format format)
{
  return detail::GlFormat(format).Depth;
}
}
}
