/*
 * Turns the layer's own enums and descriptions into GL values. Most of the code is plain lookup
 * that needs no GL context and keeps no state. The sampler routine is the exception: it writes
 * straight into a GL sampler object, so a context must be current, and it uses the address-mode
 * and comparison lookups on the way. Values without a match get a fixed fallback instead of an
 * error, except topologies, which report that they cannot be drawn.
 */
#include "platform/gpu/GlConvert.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Platform
{
namespace Gpu
{
namespace detail
{
unsigned ToGlComparison(ComparisonFunc func)
{
  switch (func)
  {
  case ComparisonFunc::Never: return GL_NEVER;
  case ComparisonFunc::Less: return GL_LESS;
  case ComparisonFunc::Equal: return GL_EQUAL;
  case ComparisonFunc::LessEqual: return GL_LEQUAL;
  case ComparisonFunc::Greater: return GL_GREATER;
  case ComparisonFunc::NotEqual: return GL_NOTEQUAL;
  case ComparisonFunc::GreaterEqual: return GL_GEQUAL;
  case ComparisonFunc::Always: return GL_ALWAYS;
  }
  // Reached only by a value outside the enumerators above, which then passes every test.
  return GL_ALWAYS;
}

unsigned ToGlBlend(Blend blend)
{
  switch (blend)
  {
  case Blend::Zero: return GL_ZERO;
  case Blend::One: return GL_ONE;
  case Blend::SrcColor: return GL_SRC_COLOR;
  case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
  case Blend::SrcAlpha: return GL_SRC_ALPHA;
  case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  case Blend::DestAlpha: return GL_DST_ALPHA;
  case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
  case Blend::DestColor: return GL_DST_COLOR;
  case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
  case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
  // GL's constant colour also serves the alpha equation, where its alpha component is used.
  case Blend::BlendFactor: return GL_CONSTANT_COLOR;
  case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
  // The Src1 factors read the pixel shader's second colour output for the same target (dual-source
  // blending).
  case Blend::Src1Color: return GL_SRC1_COLOR;
  case Blend::InvSrc1Color: return GL_ONE_MINUS_SRC1_COLOR;
  case Blend::Src1Alpha: return GL_SRC1_ALPHA;
  case Blend::InvSrc1Alpha: return GL_ONE_MINUS_SRC1_ALPHA;
  }
  return GL_ONE;
}

unsigned ToGlBlendOp(BlendOp op)
{
  switch (op)
  {
  case BlendOp::Add: return GL_FUNC_ADD;
  case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
  // Subtract is source minus destination; this one is destination minus source.
  case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
  // GL ignores both blend factors for minimum and maximum.
  case BlendOp::Min: return GL_MIN;
  case BlendOp::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

unsigned ToGlStencilOp(StencilOp op)
{
  switch (op)
  {
  case StencilOp::Keep: return GL_KEEP;
  case StencilOp::Zero: return GL_ZERO;
  case StencilOp::Replace: return GL_REPLACE;
  // GL_INCR and GL_DECR stop at the ends of the range, while the _WRAP forms below go round: an
  // 8-bit 255 stays 255 here but becomes 0 with GL_INCR_WRAP.
  case StencilOp::IncrSat: return GL_INCR;
  case StencilOp::DecrSat: return GL_DECR;
  case StencilOp::Invert: return GL_INVERT;
  case StencilOp::Incr: return GL_INCR_WRAP;
  case StencilOp::Decr: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

unsigned ToGlAddressMode(TextureAddressMode mode)
{
  switch (mode)
  {
  case TextureAddressMode::Wrap: return GL_REPEAT;
  case TextureAddressMode::Mirror: return GL_MIRRORED_REPEAT;
  case TextureAddressMode::Clamp: return GL_CLAMP_TO_EDGE;
  case TextureAddressMode::Border: return GL_CLAMP_TO_BORDER;
  // Mirrors once around zero, then clamps to the edge.
  case TextureAddressMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
  }
  return GL_CLAMP_TO_EDGE;
}

unsigned ToGlPrimitive(PrimitiveTopology topology, int* patchVertices)
{
  *patchVertices = 0;
  const uint32_t value = static_cast<uint32_t>(topology);
  // Values 33 to 64 are patch lists of 1 to 32 control points, so 35 gives GL_PATCHES with 3
  // vertices. They are handled before the switch, which has no cases for them.
  if (value >= 33 && value <= 64)
  {
    *patchVertices = static_cast<int>(value - 32);
    return GL_PATCHES;
  }
  switch (topology)
  {
  case PrimitiveTopology::PointList: return GL_POINTS;
  case PrimitiveTopology::LineList: return GL_LINES;
  case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
  case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
  case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
  case PrimitiveTopology::LineListAdj: return GL_LINES_ADJACENCY;
  case PrimitiveTopology::LineStripAdj: return GL_LINE_STRIP_ADJACENCY;
  case PrimitiveTopology::TriangleListAdj: return GL_TRIANGLES_ADJACENCY;
  case PrimitiveTopology::TriangleStripAdj: return GL_TRIANGLE_STRIP_ADJACENCY;
  // The caller must test for this value before drawing, since it is not a GL mode.
  default: return kNoGlPrimitive;
  }
}

unsigned ToGlTextureTarget(ViewDimension dimension)
{
  switch (dimension)
  {
  case ViewDimension::Buffer:
  case ViewDimension::BufferEx: return GL_TEXTURE_BUFFER;
  case ViewDimension::Texture2D: return GL_TEXTURE_2D;
  case ViewDimension::Texture2DArray: return GL_TEXTURE_2D_ARRAY;
  case ViewDimension::Texture2DMS: return GL_TEXTURE_2D_MULTISAMPLE;
  case ViewDimension::Texture3D: return GL_TEXTURE_3D;
  case ViewDimension::TextureCube: return GL_TEXTURE_CUBE_MAP;
  case ViewDimension::TextureCubeArray: return GL_TEXTURE_CUBE_MAP_ARRAY;
  // Any other dimension is treated as a plain 2D texture.
  default: return GL_TEXTURE_2D;
  }
}

void ApplySamplerDesc(unsigned sampler, const SamplerDesc& desc)
{
  // The filter value is a bit field: 0x1 is linear between mips, 0x4 linear magnification, 0x10
  // linear minification, 0x40 anisotropic. For example, 0x14 gives GL_LINEAR_MIPMAP_NEAREST with
  // GL_LINEAR magnification. Anisotropic turns all three linear, whatever the other bits say.
  const uint32_t filter = static_cast<uint32_t>(desc.Filter);
  const bool anisotropic = (filter & 0x40u) != 0;
  const bool mipLinear = (filter & 0x1u) != 0 || anisotropic;
  const bool magLinear = (filter & 0x4u) != 0 || anisotropic;
  const bool minLinear = (filter & 0x10u) != 0 || anisotropic;
  // The two bits under 0x180 form one field, and only its value 0x80 means comparison; 0x100 and
  // 0x180 sample without comparing.
  const bool comparison = (filter & 0x180u) == 0x80u;

  // A mipmapped filter is always chosen, so the LOD limits set below decide which levels can be
  // read.
  GLenum minFilter;
  if (minLinear)
    minFilter = mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  else
    minFilter = mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                      static_cast<GLint>(ToGlAddressMode(desc.AddressU)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                      static_cast<GLint>(ToGlAddressMode(desc.AddressV)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R,
                      static_cast<GLint>(ToGlAddressMode(desc.AddressW)));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, desc.MinLOD);
  glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, desc.MaxLOD);
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, desc.BorderColor);
  // Without GL 4.6 or one of these extensions the parameter is an invalid enum, so the sampler
  // then stays at plain linear filtering.
  if (anisotropic &&
      (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
       epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")))
  {
    // GL rejects values below 1, so 0 becomes 1; 32 becomes 16.
    const float anisotropy = static_cast<float>(std::clamp<uint32_t>(desc.MaxAnisotropy, 1u, 16u));
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  }
  if (comparison)
  {
    // GL compares the shader's reference with the stored depth in that order: Less passes when the
    // reference is less than the texel.
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC,
                        static_cast<GLint>(ToGlComparison(desc.ComparisonFunc)));
  }
  else
  {
    // Written explicitly so that a sampler object set up before does not keep an earlier
    // comparison mode.
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  }
}

Format StorageFormat(Format format, uint32_t bindFlags)
{
  // Only a depth-stencil binding changes the format; other textures keep the one they asked for.
  if ((bindFlags & BindFlag::DepthStencil) == 0)
    return format;
  switch (format)
  {
  case Format::R32_Typeless:
  case Format::R32_Float: return Format::D32_Float;
  case Format::R16_Typeless:
  case Format::R16_UNorm: return Format::D16_UNorm;
  case Format::R24G8_Typeless: return Format::D24_UNorm_S8_UInt;
  case Format::R32G8X24_Typeless: return Format::D32_Float_S8X24_UInt;
  // Formats that are already depth formats pass through here, as does any format without a depth
  // counterpart above.
  default: return format;
  }
}
}
}
}
