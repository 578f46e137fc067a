/*
 * Draws post effects as full-screen passes, each binding an output, a program and its source
 * textures before an indexed draw of six indices. The general effect alternates between two
 * outputs handed in by the caller, while the glow works in two smaller targets of its own and
 * touches the caller's only in its merge. The quad must already be bound, and the viewport must
 * fit the output, since the pass helpers set neither.
 */
#include "graphics/PostProcessEffect.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "math/Matrix4x4.h"
#include "platform/gpu/DeviceContext.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

namespace
{
std::shared_ptr<Gpu::DeviceContext> Context()
{
  return GraphicsEngine::Get().GetDeviceContext();
}

void SetIdentity(ShaderProgram& program)
{
  static const Math::Matrix4x4 identity;
  if (ProgramVariable* variable = program.FindVariable("m_WorldViewPerspective"))
    program.SetVariableBytes(*variable, identity.Data(), 64);
}

void BindOutput(RenderTarget& output, uint32_t mip)
{
  const Gpu::RenderTargetViewPtr view = output.GetRenderTargetView(mip);
  Context()->OMSetRenderTargets(1, &view, nullptr);
}
}

void PostProcessEffect::AddPass(const std::string& pixelShader)
{
  // The list keeps bare pointers that this class does not delete, and order matters because passes
  // are run by index. Nothing is checked here; a null or invalid program is skipped when it is
  // drawn.
  m_Passes.push_back(m_Shaders.GetShaderProgram("PostProcessVertex", "", "", "", pixelShader));
}

void PostProcessEffect::RunPass(ShaderProgram* pass, RenderTarget& input, RenderTarget& output)
{
  if (!pass || !pass->IsValid() || !Context())
    return;
  // The output is bound before the input becomes a shader resource: the input is often the
  // previous pass's output, and a texture still bound for writing cannot be sampled.
  BindOutput(output, 0);
  pass->Bind();
  pass->SetShaderResource("rt_Texture", input.GetShaderResourceView());
  SetIdentity(*pass);
  pass->Update();
  Context()->DrawIndexed(6, 0, 0);
  pass->Unbind();
}

void PostProcessEffect::RunMergePass(ShaderProgram* pass, RenderTarget& previous,
                                     RenderTarget& effectInput, RenderTarget& output)
{
  if (!pass || !pass->IsValid() || !Context())
    return;
  BindOutput(output, 0);
  pass->Bind();
  pass->SetShaderResource("rt_Texture", previous.GetShaderResourceView());
  pass->SetShaderResource("rt_Orginal", effectInput.GetShaderResourceView());
  SetIdentity(*pass);
  pass->Update();
  Context()->DrawIndexed(6, 0, 0);
  pass->Unbind();
}

int PostProcessEffect::Apply(RenderTarget& input, RenderTarget& outputA, RenderTarget& outputB)
{
  m_Outputs[0] = &outputA;
  m_Outputs[1] = &outputB;
  m_Current = 0;
  const size_t count = m_Passes.size();
  if (count == 0)
    return 1;
  if (count == 1)
  {
    RunPass(m_Passes[0], input, outputB);
    return 1;
  }
  // With four passes the results go to A, B, A and the merge to B, so 1 is returned; with three
  // they go to A, B and the merge to A, so 0 is returned. The input is never written, which the
  // merge relies on.
  RunPass(m_Passes[0], input, outputA);
  for (size_t i = 1; i + 1 < count; ++i)
  {
    RunPass(m_Passes[i], *m_Outputs[m_Current], *m_Outputs[1 - m_Current]);
    m_Current = 1 - m_Current;
  }
  RunMergePass(m_Passes[count - 1], *m_Outputs[m_Current], input, *m_Outputs[1 - m_Current]);
  m_Current = 1 - m_Current;
  return m_Current;
}

void GlowEffect::CreatePasses()
{
  CreateTargets();
  AddPass("CreateGlowMap");
  AddPass("HBlur");
  AddPass("VBlur");
  AddPass("Merge");
}

void GlowEffect::CreateTargets()
{
  // GenerateMips needs this flag when the texture is created. Only the first target needs it,
  // because the blur writes every level of the second one directly.
  m_GlowTargets[0].m_MiscFlags |= Gpu::ResourceMisc::GenerateMips;
  for (RenderTarget& target : m_GlowTargets)
    target.Create(m_Width, m_Height, Gpu::Format::B8G8R8A8_UNorm, m_MipLevels);
}

void GlowEffect::ResizeTargets(uint32_t width, uint32_t height)
{
  const uint32_t mapWidth = MapSide(width);
  const uint32_t mapHeight = MapSide(height);
  // The texture test matters when the size already matches but nothing has been created yet. A
  // 1920 x 1080 render size gives a 960 x 540 map.
  if (mapWidth == m_Width && mapHeight == m_Height && m_GlowTargets[0].GetTexture())
    return;
  m_Width = mapWidth;
  m_Height = mapHeight;
  // Until its passes exist the effect has no targets to follow the size.
  if (!m_Passes.empty())
    CreateTargets();
}

void GlowEffect::Blur(ShaderProgram* pass, RenderTarget& source, RenderTarget& destination)
{
  if (!pass || !pass->IsValid() || !Context())
    return;
  // Each level is a separate draw, with its number passed to the shader as a four-byte integer.
  for (uint32_t mip = 0; mip < m_MipLevels; ++mip)
  {
    BindOutput(destination, mip);
    pass->Bind();
    pass->SetShaderResource("rt_Texture", source.GetShaderResourceView());
    SetIdentity(*pass);
    const int32_t depth = static_cast<int32_t>(mip);
    if (ProgramVariable* variable = pass->FindVariable("i_Depth"))
      pass->SetVariableBytes(*variable, &depth, 4);
    pass->Update();
    Context()->DrawIndexed(6, 0, 0);
  }
  pass->Unbind();
}

bool GlowEffect::MakeGlowMap(RenderTarget& input)
{
  if (m_Passes.size() < 4 || !Context())
    return false;
  const std::shared_ptr<Gpu::DeviceContext> context = Context();
  context->RSSetViewports(1, &m_GlowTargets[0].GetViewport());
  RunPass(m_Passes[0], input, m_GlowTargets[0]);
  if (m_GlowTargets[0].GetMipLevels() > 1)
  {
    // The map is read while mips are made: unbind it as an output first.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    context->GenerateMips(m_GlowTargets[0].GetShaderResourceView());
  }
  // The two blurs go from the first target to the second and back, so the finished map is in the
  // first, where both merges read it.
  Blur(m_Passes[1], m_GlowTargets[0], m_GlowTargets[1]);
  Blur(m_Passes[2], m_GlowTargets[1], m_GlowTargets[0]);
  return true;
}

int GlowEffect::Apply(RenderTarget& input, RenderTarget& outputA, RenderTarget& outputB)
{
  m_Outputs[0] = &outputA;
  m_Outputs[1] = &outputB;
  if (!MakeGlowMap(input))
    return 1;
  // Making the map left the half-size viewport set, so the input's full size is restored for the
  // merge.
  Context()->RSSetViewports(1, &input.GetViewport());
  RunMergePass(m_Passes[3], m_GlowTargets[0], input, outputA);
  return 0;
}

// The merge is checked before the map is made, so a refusal for that reason costs no draws.
bool GlowEffect::ApplyToBackBuffer(RenderTarget& input, RenderTarget& backBuffer,
                                   const Gpu::Viewport& windowViewport)
{
  // Without a working merge the chain's own scaling shows the picture.
  if (m_Passes.size() < 4 || !m_Passes[3] || !m_Passes[3]->IsValid() || !MakeGlowMap(input))
    return false;
  // The merge samples both of its inputs, so it scales the picture to the
  // window as it adds the glow.
  Context()->RSSetViewports(1, &windowViewport);
  RunMergePass(m_Passes[3], m_GlowTargets[0], input, backBuffer);
  return true;
}
}
