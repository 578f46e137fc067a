#pragma once
#include "engine/Component.h"
#include "graphics/SceneSources.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

namespace Graphics
{
class GraphicsSpace;
}

// The component through which a space is seen.  It looks from its object's
// Transform position along its view vector; the graphics space of its space
// asks the current camera for a fresh view matrix once per frame.  A camera
// becomes its space's current camera when it is initialised or made primary
// and stops being current when it is uninitialised.
class Camera : public Component, public Graphics::CameraView
{
public:
  Camera() = default;

  // Normalises the view vector, then becomes the space's camera.
  void Initialize() override;
  // Gives up the current-camera role if this camera holds it.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Becomes the space's current camera at once (view and shader variables
  // refreshed).
  void SetAsPrimaryCamera();

  // Rebuilds the view matrix from the Transform position and the view
  // vector.  A zero view vector, or one parallel to the up vector, has no
  // view: the previous matrix stays.
  void UpdateView() override;
  const Math::Matrix4x4& GetViewMatrix() const override { return m_ViewMatrix; }
  Math::Point3D GetCameraPosition() const override { return GetPosition(); }
  Math::Vector3D GetViewVector() const override { return m_ViewVector; }

  // The position of the owner's Transform (the origin without one).
  const Math::Point3D& GetPosition() const;
  // Stores the vector normalised; the view follows at the next UpdateView.
  void SetViewVector(const Math::Vector3D& view);
  const Math::Vector3D& GetUpVector() const { return m_UpVector; }

  Math::Matrix4x4 m_ViewMatrix;
  Math::Vector3D m_ViewVector{0.0f, 0.0f, 0.0f};
  Math::Vector3D m_UpVector{0.0f, 1.0f, 0.0f};

private:
  // The graphics space of the owner's space; null when there is none.
  Graphics::GraphicsSpace* FindGraphicsSpace() const;
};
