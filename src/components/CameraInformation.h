#pragma once
#include "math/Point3D.h"
#include "math/Vector4D.h"

#include <set>
#include <vector>

namespace Meta
{
class Data;
template <class T>
class Immortal;
}
class CameraFocus;

// The process-wide registry of camera focus targets (not owned).  The camera
// controller asks it once per frame for the sphere that encloses every point
// the active targets contribute.
class CameraInformation
{
public:
  // The single registry, created empty on first use and kept for the run.
  static CameraInformation& Get();
  virtual ~CameraInformation() = default;
  virtual const Meta::Data* GetType() const;

  // A target is held at most once.
  void Add(CameraFocus* focus);
  void Remove(CameraFocus* focus);
  const std::set<CameraFocus*>& GetTargets() const { return m_Targets; }

  // Centre (x, y, z) and radius (w) of the combined focus sphere: the mean of
  // the active targets' points and the largest distance from it to any of
  // them.  (0, 0, 0, 0) when no target is active.  Drawn on "Camera".
  Math::Vector4D GetFocusSphere() const;

private:
  friend class Meta::Immortal<CameraInformation>;
  CameraInformation() = default;
  // The points of every active target, each marked on the debug channel
  // "Camera".
  std::vector<Math::Point3D> CollectFocusPoints() const;

  std::set<CameraFocus*> m_Targets;
};
