#pragma once
#include "math/Color.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <string>

// Where the colliders draw their wireframes: an interface shaped like the
// renderer's debug drawing (wire spheres, wire boxes and lines into named
// channels, each kept only while its channel is switched on).  By default it
// forwards to the renderer's debug drawing; tests install a recording one.
namespace Physics
{
// The channel the colliders draw into.
inline const char* const kCollisionChannel = "Collision";

class DebugDrawTarget
{
public:
  virtual ~DebugDrawTarget() = default;
  // size is the diameter of the sphere.
  virtual void RenderWireframeSphere(const Math::Point3D& centre, float size,
                                     const std::string& channel, const Math::Color& colour) = 0;
  // size holds the three edge lengths.
  virtual void RenderWireframeCube(const Math::Point3D& centre, const Math::Vector3D& size,
                                   const std::string& channel, const Math::Quaternion& rotation,
                                   const Math::Color& colour) = 0;
  virtual void AddLine(const Math::Point3D& from, const Math::Point3D& to,
                       const std::string& channel, const Math::Color& fromColour,
                       const Math::Color& toColour) = 0;
  // Whether what is drawn into the channel is kept (and so the order of the
  // drawing shows); true unless the target knows better.
  virtual bool Keeps(const std::string& channel) const;
};

// The installed target (the renderer's debug drawing unless replaced), or
// null when drawing was switched off with a null target.
DebugDrawTarget* GetDebugDrawTarget();
// Installs a target (not owned; null draws nothing) and returns the previous one.
DebugDrawTarget* SetDebugDrawTarget(DebugDrawTarget* target);
// Whether the colliders' drawing is kept by the installed target: when it
// is not, the order in which colliders refresh their bounds does not show.
bool CollidersAreDrawn();
}
