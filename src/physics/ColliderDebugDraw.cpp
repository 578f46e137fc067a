/*
 * Holds the one target the colliders draw to, at first an adapter that forwards each call to the
 * renderer's debug drawing. Colliders fetch the pointer whenever they draw, so a replacement takes
 * effect from the next drawing.
 */
#include "physics/ColliderDebugDraw.h"

#include "graphics/DebugDraw.h"

namespace Physics
{
namespace
{
// The default target: the renderer's debug drawing, whose channels decide
// what is kept ("Collision" for the colliders).
class RendererDebugDraw final : public DebugDrawTarget
{
public:
  void RenderWireframeSphere(const Math::Point3D& centre, float size, const std::string& channel,
                             const Math::Color& colour) override
  {
    Graphics::DebugDraw::RenderWireframeSphere(centre, size, channel, colour);
  }
  void RenderWireframeCube(const Math::Point3D& centre, const Math::Vector3D& size,
                           const std::string& channel, const Math::Quaternion& rotation,
                           const Math::Color& colour) override
  {
    Graphics::DebugDraw::RenderWireframeCube(centre, size, channel, rotation, colour);
  }
  void AddLine(const Math::Point3D& from, const Math::Point3D& to, const std::string& channel,
               const Math::Color& fromColour, const Math::Color& toColour) override
  {
    Graphics::DebugDraw::AddLine(from, to, channel, fromColour, toColour);
  }
  bool Keeps(const std::string& channel) const override
  {
    // Asked on each call, so switching the channel shows at once.
    return Graphics::DebugDraw::Get().IsChannelOn(channel);
  }
};

RendererDebugDraw g_Renderer;
DebugDrawTarget* g_Target = &g_Renderer;
}

bool DebugDrawTarget::Keeps(const std::string&) const
{
  // A target that does not override this counts as keeping everything, so the drawing order is
  // taken to matter.
  return true;
}

bool CollidersAreDrawn()
{
  // A null target keeps nothing and gives false.
  return g_Target && g_Target->Keeps(kCollisionChannel);
}

DebugDrawTarget* GetDebugDrawTarget()
{
  return g_Target;
}

DebugDrawTarget* SetDebugDrawTarget(DebugDrawTarget* target)
{
  // Handing back the old target lets a caller restore it; the new one must outlive its
  // installation.
  DebugDrawTarget* previous = g_Target;
  g_Target = target;
  return previous;
}
}
