#pragma once
// Internal to the GPU layer: translations of descriptions into GL values.
#include "platform/gpu/GpuTypes.h"

namespace Platform
{
namespace Gpu
{
namespace detail
{
unsigned ToGlComparison(ComparisonFunc func);
unsigned ToGlBlend(Blend blend);
unsigned ToGlBlendOp(BlendOp op);
unsigned ToGlStencilOp(StencilOp op);
unsigned ToGlAddressMode(TextureAddressMode mode);
// What ToGlPrimitive gives for a topology GL cannot draw (GL_POINTS is 0, so
// 0 cannot mean "none").
constexpr unsigned kNoGlPrimitive = ~0u;
// GL primitive mode of a topology, or kNoGlPrimitive, and the control points
// of patch lists (0 otherwise).
unsigned ToGlPrimitive(PrimitiveTopology topology, int* patchVertices);
// GL texture target that a view of this dimension uses.
unsigned ToGlTextureTarget(ViewDimension dimension);
// Writes every sampler parameter of the description into a GL sampler object.
void ApplySamplerDesc(unsigned sampler, const SamplerDesc& desc);
// Depth format that a typeless or colour format stands for when a texture is
// created with the depth-stencil bind flag (the format itself otherwise).
Format StorageFormat(Format format, uint32_t bindFlags);
}
}
}
