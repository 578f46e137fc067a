#pragma once
#include "engine/Component.h"

// Marks an object that the camera keeps in view.  While initialised it is
// registered with CameraInformation, which combines the active targets into
// one focus sphere for the camera controller.  A target contributes its
// position, six points on a sphere of radius BoundingSphere around it (when
// that is above 0) and one point ViewDistance ahead along its facing (when
// that is above 0).
class CameraFocus : public Component
{
public:
  CameraFocus() = default;

  // Checks for a Transform, then joins the registry.
  void Initialize() override;
  // Leaves the registry.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  bool m_Active = true;
  float m_BoundingSphere = 1.0f;
  float m_ViewDistance = 0.0f;
};
