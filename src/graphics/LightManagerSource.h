#pragma once
#include "graphics/LightManager.h"
#include "graphics/LightingStage.h"

namespace Graphics
{
// The light manager as the lighting pass reads it: its records, its upload
// into "sb_lights" and its light list's unordered-access view.
class LightManagerSource : public LightSource
{
public:
  explicit LightManagerSource(LightManager& lights) : m_Lights(lights) {}

  const std::vector<LightRecord>& GetLightRecords() const override { return m_Lights.GetRecords(); }
  uint32_t UploadLights() override
  {
    m_Lights.UploadLights();
    return m_Lights.GetUploadedCount();
  }
  Platform::Gpu::UnorderedAccessViewPtr GetLightListUAV() const override
  {
    return m_Lights.GetLightListUAV();
  }

private:
  LightManager& m_Lights;
};
}
