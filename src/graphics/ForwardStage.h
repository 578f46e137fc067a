#pragma once
#include "graphics/InstanceDrawer.h"
#include "graphics/RenderLists.h"
#include "graphics/RenderStateBlock.h"

namespace Graphics
{
// The states of the stages that blend over the lit picture: premultiplied
// colour over the light target, the material target taking the drawn values
// (with independent blending when lighting runs on the compute path), no
// culling, depth tested but not written.
void CreateOverlayStates(RenderStateBlock& block, bool independentBlend);

// Objects whose programs are marked Forward, one draw each, farthest first,
// blended over the light target.
class ForwardStage : public InstanceDrawer
{
public:
  void Initialize(bool computeLighting);
  void Render(const ForwardList& list);

private:
  RenderStateBlock m_Block;
};

// The GPU particle systems: every emitter of every system not marked
// destroyed draws itself.
class ParticleStage
{
public:
  void Initialize(bool computeLighting);
  void Render(const ParticleList& list);

private:
  RenderStateBlock m_Block;
};
}
