#pragma once
// Shared helpers of the GPU tests: one headless device per test program,
// compilation of inline HLSL and read-back of textures and buffers.
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace GpuTest
{
using namespace Platform;
using namespace Platform::Gpu;

struct Rgba
{
  uint8_t r, g, b, a;
};

class GpuFixture : public ::testing::Test
{
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  Device& Dev() { return *s_Device; }
  DeviceContext& Ctx() { return *s_Device->GetImmediateContext(); }

  // Compiles and creates a stage; fails the test on errors.
  std::shared_ptr<ShaderBytecode> Compile(const std::string& source, const std::string& entry,
                                          const std::string& profile);
  ShaderPtr MakeShader(const std::string& source, const std::string& entry,
                       const std::string& profile);

  // An RGBA8 texture usable as target, view and unordered-access view.
  Texture2DPtr MakeTarget(uint32_t width, uint32_t height, Format format = Format::R8G8B8A8_UNorm);
  // Whole mip 0 of an RGBA8 texture, first row first.
  std::vector<Rgba> ReadPixels(const Texture2DPtr& texture);
  template <class T>
  std::vector<T> ReadBuffer(const BufferPtr& buffer, size_t count);
  // Viewport and default states covering the whole target.
  void SetTarget(const Texture2DPtr& texture, const DepthStencilViewPtr& depth = nullptr);
  // A square RGBA8 target of the size, cleared to black and set as the
  // render target.
  Texture2DPtr ClearedTarget(uint32_t size);

  static std::shared_ptr<Device> s_Device;
  ShaderCompiler m_Compiler;
};

template <class T>
std::vector<T> GpuFixture::ReadBuffer(const BufferPtr& buffer, size_t count)
{
  BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(count * sizeof(T));
  desc.Usage = Usage::Staging;
  desc.CPUAccessFlags = CpuAccess::Read;
  BufferPtr staging = Dev().CreateBuffer(desc, nullptr);
  EXPECT_TRUE(staging);
  Box box;
  box.right = desc.ByteWidth;
  Ctx().CopySubresourceRegion(staging, 0, 0, 0, 0, buffer, 0, &box);
  MappedSubresource mapped;
  std::vector<T> values(count);
  if (Ctx().Map(staging, 0, MapType::Read, 0, &mapped))
  {
    std::memcpy(values.data(), mapped.pData, desc.ByteWidth);
    Ctx().Unmap(staging, 0);
  }
  return values;
}
}
