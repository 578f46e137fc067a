#pragma once
#include "graphics/InstanceDrawer.h"
#include "graphics/RenderLists.h"
#include "graphics/RenderStateBlock.h"

namespace Graphics
{
// The geometry pass: every deferred batch into the G-buffer, instanced for
// batches of a model (one draw for each run of instances with the same
// texture) and one by one for drawables without a model.
class GeometryStage : public InstanceDrawer
{
public:
  void Initialize();
  void Render(const BatchMap& batches);

  RenderStateBlock& GetStateBlock() { return m_Block; }

private:
  void DrawInstanced(const DeferredBatch& batch, Drawable& first, ShaderProgram& program);

  RenderStateBlock m_Block;
};
}
