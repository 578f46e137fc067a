#pragma once
#include "graphics/LightManager.h"
#include "graphics/RenderStateBlock.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class Model;
class ModelManager;
class RenderTarget;
class ShaderProgram;

// What the lighting pass needs of the lights: the records in slot order,
// the upload of the lights that are on into "sb_lights" (returning how many
// it wrote) and the light list's unordered-access view.  The light manager
// provides it.
class LightSource
{
public:
  virtual ~LightSource() = default;
  virtual const std::vector<LightRecord>& GetLightRecords() const = 0;
  virtual uint32_t UploadLights() = 0;
  virtual Platform::Gpu::UnorderedAccessViewPtr GetLightListUAV() const = 0;
};

// Turns the G-buffer into lit colour in the light target, on one of two
// paths fixed for the run: one compute dispatch over 16 x 16-pixel tiles, or
// one additive mesh per light (a sphere for point and spot lights, seen from
// outside or, when the camera is inside, by its back faces; the full-screen
// quad for directional lights).
//
// When the scene's depth is bound (read-only) with the light target, each
// mesh is tested against it and skips the pixels its light cannot change:
// surfaces outside the sphere (beyond its far side, or before its near side
// when the near side is drawn) and, under the full-screen quad, pixels where
// nothing was drawn.  Those pixels would get nothing from the shader; the
// software rasteriser drops them before it runs the shader.
class LightingStage
{
public:
  // A light's mesh draw.  `FarSide`: the sphere's back faces are drawn
  // (front faces culled).  A sphere seen from outside covers the same pixels
  // with either side; its back faces are drawn unless part of them lies
  // beyond the far plane.
  struct VolumeDraw
  {
    const LightRecord* Light = nullptr;
    Math::Matrix4x4 WorldViewPerspective;
    bool FarSide = true;
  };

  void Initialize(ShaderProgram* program, ModelManager& models, bool computeLighting);
  // `viewPerspective` and `camera` place the light volumes.
  void Render(RenderTarget& lightTarget, LightSource* lights,
              const Math::Matrix4x4& viewPerspective, const Math::Point3D& camera);

  // The light types of the records' Type field.
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kPoint = 1;
  static constexpr uint32_t kDirection = 2;
  static constexpr uint32_t kSpot = 3;
  // How much larger than the light's range its sphere is drawn.  The light
  // sphere's facets come as close as 0.9456 of its radius to its centre (the
  // triangles beside the equator); scaled by this they stay half a percent
  // beyond the light's range, so every pixel within range is covered.
  static constexpr float kVolumeScale = 1.0628f;

  // The thread groups of the compute path for a render size.
  static void DispatchSize(uint32_t width, uint32_t height, uint32_t& groupsX, uint32_t& groupsY);
  // Files the lights into the three lists of the volume path.
  void SortVolumes(const std::vector<LightRecord>& records, const Math::Matrix4x4& viewPerspective,
                   const Math::Point3D& camera);

  const std::vector<VolumeDraw>& GetInsideList() const { return m_Inside; }
  const std::vector<VolumeDraw>& GetOutsideList() const { return m_Outside; }
  const std::vector<VolumeDraw>& GetFullScreenList() const { return m_FullScreen; }
  void ClearLists();
  ShaderProgram* GetProgram() const { return m_Program; }

private:
  void RenderCompute(RenderTarget& lightTarget, LightSource& lights);
  void RenderVolumes(LightSource& lights, const Math::Matrix4x4& viewPerspective,
                     const Math::Point3D& camera);
  void DrawEntry(const VolumeDraw& draw, uint32_t indexCount);

  Model* m_LightSphere = nullptr;
  Model* m_FullScreenQuad = nullptr;
  ShaderProgram* m_Program = nullptr;
  bool m_Compute = true;
  // Back faces drawn where the scene is not behind them; front faces drawn
  // where it is not before them; the full-screen quad drawn at depth 1
  // where the scene is nearer.
  RenderStateBlock m_FrontCull;
  RenderStateBlock m_BackCull;
  RenderStateBlock m_Quad;
  std::vector<VolumeDraw> m_Inside;
  std::vector<VolumeDraw> m_Outside;
  std::vector<VolumeDraw> m_FullScreen;
};
}
