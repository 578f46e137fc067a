#pragma once
// Small doubles for the scene tests: a drawable with an owner object, a
// fixed model id, a chosen visibility and a ray test that answers a given
// distance.
#include "engine/GameObject.h"
#include "graphics/Drawable.h"
#include "graphics/GraphicsEngine.h"
#include "input/Window.h"
#include "support/EngineHelpers.h"

#include <memory>

namespace SceneTest
{
// The graphics engine with its device, initialised once per test program.
inline Graphics::GraphicsEngine& Engine()
{
  return TestSupport::StartGraphicsEngine();
}

class FakeDrawable : public Graphics::Drawable
{
public:
  explicit FakeDrawable(unsigned id = 1, uint32_t modelId = 0) : m_ModelId(modelId)
  {
    m_Owner.SetId(id);
  }

  GameObject* GetDrawableOwner() const override { return const_cast<GameObject*>(&m_Owner); }
  uint32_t GetModelId() const override { return m_ModelId; }
  bool IsDrawableVisible() const override { return visible; }
  Graphics::ShaderSelection& GetShaderSelection() override { return selection; }
  const Graphics::Texture* GetInstanceTexture() const override { return texture; }
  bool RayTest(float& distance, float, const Math::Point3D&, const Math::Vector3D&) override
  {
    ++rayTests;
    distance = hitDistance;
    return hits;
  }

  bool visible = true;
  bool hits = true;
  float hitDistance = 1.0f;
  int rayTests = 0;
  uint32_t slot = 0;
  Graphics::ShaderSelection selection;
  const Graphics::Texture* texture = nullptr;

private:
  GameObject m_Owner;
  uint32_t m_ModelId;
};
}
