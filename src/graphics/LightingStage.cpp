#include "graphics/LightingStage.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/RenderTarget.h"
#include "graphics/ShaderProgram.h"
#include "math/Vector3D.h"
#include "platform/gpu/DeviceContext.h"

#include <cmath>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

const float LightingStage::kVolumeScale = 1.0f / std::cos(3.14159265f / 10.0f);

void LightingStage::Initialize(ShaderProgram* program, ModelManager& models, bool computeLighting)
{
  Gpu::BlendDesc blend;
  blend.RenderTarget[0].BlendEnable = true;
  blend.RenderTarget[0].SrcBlend = Gpu::Blend::One;
  blend.RenderTarget[0].DestBlend = Gpu::Blend::One;
  blend.RenderTarget[0].BlendOp = Gpu::BlendOp::Add;
  blend.RenderTarget[0].SrcBlendAlpha = Gpu::Blend::One;
  blend.RenderTarget[0].DestBlendAlpha = Gpu::Blend::One;
  blend.RenderTarget[0].BlendOpAlpha = Gpu::BlendOp::Add;
  blend.RenderTarget[0].RenderTargetWriteMask = Gpu::ColorWrite::All;

  Gpu::DepthStencilDesc depth;
  depth.DepthEnable = false;
  depth.DepthWriteMask = Gpu::DepthWriteMask::Zero;
  depth.DepthFunc = Gpu::ComparisonFunc::Less;
  depth.StencilEnable = false;
  depth.FrontFace = {Gpu::StencilOp::Keep, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                     Gpu::ComparisonFunc::Equal};
  depth.BackFace = depth.FrontFace;

  m_FrontCull.CreateBlendState(blend);
  m_FrontCull.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::Front));
  m_FrontCull.CreateDepthStencilState(depth);
  m_BackCull.CreateBlendState(blend);
  m_BackCull.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::Back));
  m_BackCull.CreateDepthStencilState(depth);

  m_Program = program;
  m_Compute = computeLighting;
  m_LightSphere = models.GetModel("lightsphere");
  m_FullScreenQuad = models.GetModel("FullScreenQuad");
}

void LightingStage::DispatchSize(uint32_t width, uint32_t height, uint32_t& groupsX,
                                 uint32_t& groupsY)
{
  groupsX =
    static_cast<uint32_t>(std::ceil(static_cast<double>(static_cast<float>(width) * 0.0625f)));
  groupsY =
    static_cast<uint32_t>(std::ceil(static_cast<double>(static_cast<float>(height) * 0.0625f)));
}

void LightingStage::Render(RenderTarget& lightTarget, LightSource* lights,
                           const Math::Matrix4x4& viewPerspective, const Math::Point3D& camera)
{
  if (!m_Program || !m_Program->IsValid())
  {
    // A broken lighting shader shows as a black picture, not as the last
    // frame lit while it still compiled.
    lightTarget.Clear();
    return;
  }
  if (!lights)
    return;
  if (m_Compute)
    RenderCompute(lightTarget, *lights);
  else
    RenderVolumes(*lights, viewPerspective, camera);
  m_Program->Unbind();
}

void LightingStage::RenderCompute(RenderTarget& lightTarget, LightSource& lights)
{
  const uint32_t count = lights.UploadLights();
  if (ProgramVariable* variable = m_Program->FindVariable("i_lightCount"))
    m_Program->SetVariableBytes(*variable, &count, 4);
  m_Program->SetUnorderedAccess("rwt_LightList", lights.GetLightListUAV());
  m_Program->SetUnorderedAccess("rwt_Output", lightTarget.GetUnorderedAccessView());
  m_Program->Bind();
  m_Program->Update();
  uint32_t groupsX = 0;
  uint32_t groupsY = 0;
  GraphicsEngine& engine = GraphicsEngine::Get();
  DispatchSize(engine.GetWidth(), engine.GetHeight(), groupsX, groupsY);
  if (const std::shared_ptr<Gpu::DeviceContext> context = engine.GetDeviceContext())
    context->Dispatch(groupsX, groupsY, 1);
}

void LightingStage::SortVolumes(const std::vector<LightRecord>& records,
                                const Math::Matrix4x4& viewPerspective, const Math::Point3D& camera)
{
  for (const LightRecord& light : records)
  {
    if (light.Type == kPoint || light.Type == kSpot)
    {
      // The light sphere's faces lie inside its radius of 0.5: scaled up by
      // 1 / cos(pi / 10) its facets reach the light's range everywhere, so
      // no pixel within range is missed.
      const float diameter = 2.0f * light.Range * kVolumeScale;
      const Math::Point3D position(light.Position[0], light.Position[1], light.Position[2]);
      const Math::Matrix4x4 world =
        Math::MatrixScaling(Math::Vector3D(diameter, diameter, diameter)) *
        Math::MatrixTranslation(position);
      const VolumeDraw draw{&light, Math::MatrixTranspose(world * viewPerspective)};
      const float dx = position.x - camera.x;
      const float dy = position.y - camera.y;
      const float dz = position.z - camera.z;
      if (light.Range * light.Range > dx * dx + dy * dy + dz * dz)
        m_Inside.push_back(draw);
      else
        m_Outside.push_back(draw);
    }
    else if (light.Type == kDirection)
    {
      m_FullScreen.push_back({&light, Math::Matrix4x4()});
    }
  }
}

void LightingStage::ClearLists()
{
  m_Inside.clear();
  m_Outside.clear();
  m_FullScreen.clear();
}

void LightingStage::RenderVolumes(LightSource& lights, const Math::Matrix4x4& viewPerspective,
                                  const Math::Point3D& camera)
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  m_FrontCull.BindBlend();
  SortVolumes(lights.GetLightRecords(), viewPerspective, camera);
  m_Program->Bind();

  if (m_LightSphere)
  {
    const uint32_t indices = m_LightSphere->Bind(*context);
    m_BackCull.BindRasterDepth();
    for (const VolumeDraw& draw : m_Outside)
      DrawEntry(draw, indices);
    m_FrontCull.BindRasterDepth();
    for (const VolumeDraw& draw : m_Inside)
      DrawEntry(draw, indices);
  }
  m_FrontCull.BindRasterDepth();
  if (m_FullScreenQuad)
  {
    const uint32_t indices = m_FullScreenQuad->Bind(*context);
    for (const VolumeDraw& draw : m_FullScreen)
      DrawEntry(draw, indices);
  }
  ClearLists();
}

void LightingStage::DrawEntry(const VolumeDraw& draw, uint32_t indexCount)
{
  const LightRecord light = *draw.Light;
  if (ProgramVariable* variable = m_Program->FindVariable("m_WorldViewPerspective"))
    m_Program->SetVariableBytes(*variable, draw.WorldViewPerspective.Data(), 64);
  if (ProgramVariable* variable = m_Program->FindVariable("s_Light"))
    m_Program->SetVariableBytes(*variable, &light, sizeof(LightRecord));
  m_Program->Update();
  if (const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext())
    context->DrawIndexed(indexCount, 0, 0);
}
}
