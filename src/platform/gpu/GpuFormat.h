#pragma once
#include <cstdint>

namespace Platform
{
namespace Gpu
{
// Pixel and element formats.  The numbers are the ones the renderer's data
// and descriptions use for formats, so a stored number keeps its meaning.
enum class Format : uint32_t
{
  Unknown = 0,
  R32G32B32A32_Typeless = 1,
  R32G32B32A32_Float = 2,
  R32G32B32A32_UInt = 3,
  R32G32B32A32_SInt = 4,
  R32G32B32_Typeless = 5,
  R32G32B32_Float = 6,
  R32G32B32_UInt = 7,
  R32G32B32_SInt = 8,
  R16G16B16A16_Typeless = 9,
  R16G16B16A16_Float = 10,
  R16G16B16A16_UNorm = 11,
  R16G16B16A16_UInt = 12,
  R16G16B16A16_SNorm = 13,
  R16G16B16A16_SInt = 14,
  R32G32_Typeless = 15,
  R32G32_Float = 16,
  R32G32_UInt = 17,
  R32G32_SInt = 18,
  R32G8X24_Typeless = 19,
  D32_Float_S8X24_UInt = 20,
  R32_Float_X8X24_Typeless = 21,
  X32_Typeless_G8X24_UInt = 22,
  R10G10B10A2_Typeless = 23,
  R10G10B10A2_UNorm = 24,
  R10G10B10A2_UInt = 25,
  R11G11B10_Float = 26,
  R8G8B8A8_Typeless = 27,
  R8G8B8A8_UNorm = 28,
  R8G8B8A8_UNorm_SRGB = 29,
  R8G8B8A8_UInt = 30,
  R8G8B8A8_SNorm = 31,
  R8G8B8A8_SInt = 32,
  R16G16_Typeless = 33,
  R16G16_Float = 34,
  R16G16_UNorm = 35,
  R16G16_UInt = 36,
  R16G16_SNorm = 37,
  R16G16_SInt = 38,
  R32_Typeless = 39,
  D32_Float = 40,
  R32_Float = 41,
  R32_UInt = 42,
  R32_SInt = 43,
  R24G8_Typeless = 44,
  D24_UNorm_S8_UInt = 45,
  R24_UNorm_X8_Typeless = 46,
  X24_Typeless_G8_UInt = 47,
  R8G8_Typeless = 48,
  R8G8_UNorm = 49,
  R8G8_UInt = 50,
  R8G8_SNorm = 51,
  R8G8_SInt = 52,
  R16_Typeless = 53,
  R16_Float = 54,
  D16_UNorm = 55,
  R16_UNorm = 56,
  R16_UInt = 57,
  R16_SNorm = 58,
  R16_SInt = 59,
  R8_Typeless = 60,
  R8_UNorm = 61,
  R8_UInt = 62,
  R8_SNorm = 63,
  R8_SInt = 64,
  A8_UNorm = 65,
  BC1_Typeless = 70,
  BC1_UNorm = 71,
  BC1_UNorm_SRGB = 72,
  BC2_Typeless = 73,
  BC2_UNorm = 74,
  BC2_UNorm_SRGB = 75,
  BC3_Typeless = 76,
  BC3_UNorm = 77,
  BC3_UNorm_SRGB = 78,
  BC4_Typeless = 79,
  BC4_UNorm = 80,
  BC4_SNorm = 81,
  BC5_Typeless = 82,
  BC5_UNorm = 83,
  BC5_SNorm = 84,
  B8G8R8A8_UNorm = 87,
  B8G8R8X8_UNorm = 88,
  B8G8R8A8_Typeless = 90,
  B8G8R8A8_UNorm_SRGB = 91,
  B8G8R8X8_Typeless = 92,
  B8G8R8X8_UNorm_SRGB = 93,
};

// Size in bytes of one element (one pixel, or one 4x4 block of a compressed
// format); 0 for Unknown and for formats this layer does not know.
uint32_t FormatElementBytes(Format format);
// True for the block-compressed formats (4x4 texel blocks).
bool FormatIsCompressed(Format format);
// True for formats usable as depth-stencil views or textures behind them.
bool FormatIsDepth(Format format);
}
}
