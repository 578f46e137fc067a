#pragma once
// Internal to the GPU layer: how each format is stored, uploaded and read
// back in OpenGL, and how it feeds a vertex attribute.
#include "platform/gpu/GpuFormat.h"

#include <cstdint>

namespace Platform
{
namespace Gpu
{
namespace detail
{
struct GlFormatInfo
{
  unsigned InternalFormat = 0; // sized internal format of textures and image units
  unsigned PixelFormat = 0;    // client format of uploads and read-backs
  unsigned PixelType = 0;      // client type of uploads and read-backs
  uint32_t Bytes = 0;          // bytes per pixel (per 4x4 block when compressed)
  bool Compressed = false;
  bool Depth = false;
  bool Stencil = false;
  bool Integer = false; // read as integers (not normalised, not float)
  bool Signed = false;
  // Vertex attributes: component count, component type and normalisation.
  int Components = 0;
  unsigned AttribType = 0;
  bool Normalized = false;
};

// The entry of a format; all fields zero for formats this layer cannot use.
const GlFormatInfo& GlFormat(Format format);
}
}
}
