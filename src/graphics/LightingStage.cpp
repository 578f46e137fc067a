#include "graphics/LightingStage.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/RenderTarget.h"
#include "graphics/ShaderProgram.h"
#include "math/Vector3D.h"
#include "platform/gpu/DeviceContext.h"

#include <algorithm>
#include <cmath>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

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

  // Nothing is written to depth; the tests only drop pixels (see the class).
  Gpu::DepthStencilDesc depth;
  depth.DepthEnable = true;
  depth.DepthWriteMask = Gpu::DepthWriteMask::Zero;
  depth.StencilEnable = false;
  depth.FrontFace = {Gpu::StencilOp::Keep, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                     Gpu::ComparisonFunc::Equal};
  depth.BackFace = depth.FrontFace;

  m_FrontCull.CreateBlendState(blend);
  m_FrontCull.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::Front));
  depth.DepthFunc = Gpu::ComparisonFunc::GreaterEqual;
  m_FrontCull.CreateDepthStencilState(depth);
  m_BackCull.CreateBlendState(blend);
  m_BackCull.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::Back));
  depth.DepthFunc = Gpu::ComparisonFunc::LessEqual;
  m_BackCull.CreateDepthStencilState(depth);
  m_Quad.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::Front));
  depth.DepthFunc = Gpu::ComparisonFunc::Greater;
  m_Quad.CreateDepthStencilState(depth);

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

namespace
{
// The distance of a point from the far plane of a view-perspective matrix
// (positive before it).  Clip z runs from 0 at the near plane to w at the
// far plane, so the far plane is w - z = 0.
float BeforeFarPlane(const Math::Matrix4x4& m, const Math::Point3D& p)
{
  const float a = m.m[0][3] - m.m[0][2];
  const float b = m.m[1][3] - m.m[1][2];
  const float c = m.m[2][3] - m.m[2][2];
  const float d = m.m[3][3] - m.m[3][2];
  const float length = std::sqrt(a * a + b * b + c * c);
  return length > 0.0f ? (a * p.x + b * p.y + c * p.z + d) / length : 0.0f;
}
}

void LightingStage::SortVolumes(const std::vector<LightRecord>& records,
                                const Math::Matrix4x4& viewPerspective, const Math::Point3D& camera)
{
  for (const LightRecord& light : records)
  {
    if (light.Type == kPoint || light.Type == kSpot)
    {
      // The light sphere's facets lie inside its radius of 0.5: scaled up by
      // kVolumeScale they reach beyond the light's range everywhere.
      const float diameter = 2.0f * light.Range * kVolumeScale;
      const Math::Point3D position(light.Position[0], light.Position[1], light.Position[2]);
      const Math::Matrix4x4 world =
        Math::MatrixScaling(Math::Vector3D(diameter, diameter, diameter)) *
        Math::MatrixTranslation(position);
      VolumeDraw draw{&light, Math::MatrixTranspose(world * viewPerspective)};
      const float dx = position.x - camera.x;
      const float dy = position.y - camera.y;
      const float dz = position.z - camera.z;
      if (light.Range * light.Range > dx * dx + dy * dy + dz * dz)
      {
        m_Inside.push_back(draw);
      }
      else
      {
        // Its back faces cover what its front faces cover (and also what the
        // near plane cuts off the front faces) while the far plane cuts
        // nothing off them.
        draw.FarSide = BeforeFarPlane(viewPerspective, position) > diameter;
        m_Outside.push_back(draw);
      }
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
    const RenderStateBlock* bound = nullptr;
    for (const VolumeDraw& draw : m_Outside)
    {
      RenderStateBlock* block = draw.FarSide ? &m_FrontCull : &m_BackCull;
      if (block != bound)
        block->BindRasterDepth();
      bound = block;
      DrawEntry(draw, indices);
    }
    m_FrontCull.BindRasterDepth();
    for (const VolumeDraw& draw : m_Inside)
      DrawEntry(draw, indices);
  }
  if (m_FullScreenQuad && !m_FullScreen.empty())
  {
    // The quad lies at depth 0 in clip space; a depth range of 1 to 1 puts it
    // on the far plane, where the depth test passes only pixels with
    // something drawn.
    Gpu::Viewport viewports[Gpu::kViewportSlots];
    const uint32_t count =
      std::min(context->RSGetViewports(viewports, Gpu::kViewportSlots), Gpu::kViewportSlots);
    Gpu::Viewport farPlane = count ? viewports[0] : Gpu::Viewport();
    farPlane.MinDepth = 1.0f;
    farPlane.MaxDepth = 1.0f;
    context->RSSetViewports(1, &farPlane);
    m_Quad.BindRasterDepth();
    const uint32_t indices = m_FullScreenQuad->Bind(*context);
    for (const VolumeDraw& draw : m_FullScreen)
      DrawEntry(draw, indices);
    context->RSSetViewports(count, viewports);
  }
  m_FrontCull.BindRasterDepth();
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
