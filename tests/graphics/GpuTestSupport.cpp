/*
 * Runs GPU tests on one device that the suites of a test program share, and gives them helpers to
 * compile shaders, create targets and read pixels back. The first suite creates the device and
 * later ones reuse it, while the context state is cleared before and after each test so that
 * bindings don't carry over. A typical test sets a target, draws with shaders made here and
 * compares the pixels, which reach the CPU through a staging copy.
 */
#include "GpuTestSupport.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Report sites answer without a display from this setting; the tests here
// also run some (fatal) report sites and must go on after them, whatever
// environment the test runner passed on.
const bool kAnswersSet = setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 0) == 0 &&
                         setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;
}

namespace GpuTest
{
std::shared_ptr<Device> GpuFixture::s_Device;

void GpuFixture::SetUpTestSuite()
{
  // GoogleTest calls this once per suite, so a later suite finds the device already there. If
  // creation failed, the pointer is still null and the next suite tries again.
  if (s_Device)
    return;
  DeviceOptions options;
  options.Width = 64;
  options.Height = 48;
  std::string error;
  s_Device = Device::Create(options, &error);
  ASSERT_TRUE(s_Device) << error;
}

// Deliberately empty: releasing the device here would make the next suite create a new one.
void GpuFixture::TearDownTestSuite() {}

void GpuFixture::SetUp()
{
  // Ctx() dereferences s_Device, so this check must come first. A fatal failure in SetUp also
  // keeps the test body from running.
  ASSERT_TRUE(s_Device);
  Ctx().ClearState();
}

void GpuFixture::TearDown()
{
  // TearDown runs even when SetUp failed, so the device may be null here.
  if (s_Device)
    Ctx().ClearState();
}

std::shared_ptr<ShaderBytecode> GpuFixture::Compile(const std::string& source,
                                                    const std::string& entry,
                                                    const std::string& profile)
{
  ShaderCompileResult result = m_Compiler.Compile(source, "test", entry, profile, nullptr, 0);
  // ASSERT macros can't be used in a function that returns a value, so the failure is recorded and
  // the null code returned; MakeShader checks for it.
  EXPECT_TRUE(result.Code) << result.Messages;
  return result.Code;
}

ShaderPtr GpuFixture::MakeShader(const std::string& source, const std::string& entry,
                                 const std::string& profile)
{
  std::shared_ptr<ShaderBytecode> code = Compile(source, entry, profile);
  if (!code)
    return nullptr;
  ShaderPtr shader = Dev().CreateShader(code);
  // The generated GLSL is printed with the device's error, since that error may refer to it rather
  // than to the HLSL.
  EXPECT_TRUE(shader) << Dev().GetLastError() << "\n" << code->Glsl;
  return shader;
}

Texture2DPtr GpuFixture::MakeTarget(uint32_t width, uint32_t height, Format format)
{
  Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = format;
  desc.BindFlags = BindFlag::RenderTarget | BindFlag::ShaderResource | BindFlag::UnorderedAccess;
  Texture2DPtr texture = Dev().CreateTexture2D(desc, nullptr);
  EXPECT_TRUE(texture) << Dev().GetLastError();
  return texture;
}

std::vector<Rgba> GpuFixture::ReadPixels(const Texture2DPtr& texture)
{
  // Starting from the source's description keeps size and format equal, as the copy needs. The
  // rest is cut down to one mip and one slice, without bind flags, which a staging texture can't
  // have.
  Texture2DDesc desc = texture->GetDesc();
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.BindFlags = 0;
  desc.Usage = Usage::Staging;
  desc.CPUAccessFlags = CpuAccess::Read;
  Texture2DPtr staging = Dev().CreateTexture2D(desc, nullptr);
  EXPECT_TRUE(staging);
  Ctx().CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
  MappedSubresource mapped;
  std::vector<Rgba> pixels(size_t(desc.Width) * desc.Height);
  EXPECT_TRUE(Ctx().Map(staging, 0, MapType::Read, 0, &mapped));
  // Rows are copied one at a time because RowPitch may exceed the packed row: 64 pixels take 256
  // bytes, but the next mapped row may start later. The 4 bytes per pixel limit this to formats of
  // that size.
  for (uint32_t y = 0; y < desc.Height; ++y)
    std::memcpy(&pixels[size_t(y) * desc.Width],
                static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch, desc.Width * 4);
  Ctx().Unmap(staging, 0);
  return pixels;
}

void GpuFixture::SetTarget(const Texture2DPtr& texture, const DepthStencilViewPtr& depth)
{
  RenderTargetViewPtr rtv = Dev().CreateRenderTargetView(texture, nullptr);
  ASSERT_TRUE(rtv);
  Ctx().OMSetRenderTargets(1, &rtv, depth);
  // ClearState in SetUp also drops the viewport, so it is set together with the target.
  Viewport viewport;
  viewport.Width = static_cast<float>(texture->GetDesc().Width);
  viewport.Height = static_cast<float>(texture->GetDesc().Height);
  Ctx().RSSetViewports(1, &viewport);
}

Texture2DPtr GpuFixture::ClearedTarget(uint32_t size)
{
  Texture2DPtr target = MakeTarget(size, size);
  // Alpha is 0 too, so an untouched pixel reads 0, 0, 0, 0 and differs from one drawn in opaque
  // black.
  const float black[4] = {0, 0, 0, 0};
  Ctx().ClearRenderTargetView(Dev().CreateRenderTargetView(target, nullptr), black);
  SetTarget(target);
  return target;
}
}
