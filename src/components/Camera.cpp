#include "components/Camera.h"

#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <cmath>

namespace
{
// Below this squared length the side axis of the view has no direction:
// the view vector is zero or runs along the up vector.
constexpr float kDegenerateSide = 1e-12f;
}

void Camera::Initialize()
{
  m_ViewVector.Normalize();
  if (Graphics::GraphicsSpace* graphics = FindGraphicsSpace())
    graphics->SetCamera(this);
}

void Camera::Uninitialize()
{
  if (Graphics::GraphicsSpace* graphics = FindGraphicsSpace())
    graphics->RemoveCamera(this);
}

std::unique_ptr<Component> Camera::Clone() const
{
  auto clone = std::make_unique<Camera>();
  clone->m_ViewMatrix = m_ViewMatrix;
  clone->m_ViewVector = m_ViewVector;
  clone->m_UpVector = m_UpVector;
  return clone;
}

const Meta::Data* Camera::GetType() const
{
  return &Meta::TypeOf<Camera>();
}

void Camera::SetAsPrimaryCamera()
{
  if (Graphics::GraphicsSpace* graphics = FindGraphicsSpace())
    graphics->SetCamera(this);
}

void Camera::UpdateView()
{
  const Math::Point3D& eye = GetPosition();
  const Math::Point3D focus = eye + m_ViewVector;
  Math::Vector3D back = eye - focus;
  back.Normalize();
  const auto usable = [&back](const Math::Vector3D& up) {
    const float sideLength = up.CrossProduct(back).LengthSquare();
    return sideLength > kDegenerateSide && std::isfinite(sideLength);
  };
  // Looking along the up vector (straight down, say) leaves no side axis:
  // the view takes the first world axis across it as its up instead, so
  // that such a camera still shows what it looks at.  A view vector of zero
  // has no direction at all, and the last view stays.
  const Math::Vector3D alternatives[] = {
    m_UpVector, Math::Vector3D(0.0f, 0.0f, -1.0f), Math::Vector3D(0.0f, 1.0f, 0.0f),
    Math::Vector3D(1.0f, 0.0f, 0.0f)};
  for (const Math::Vector3D& up : alternatives)
    if (usable(up))
    {
      m_ViewMatrix = Math::MatrixLookAt(eye, focus, up);
      return;
    }
}

const Math::Point3D& Camera::GetPosition() const
{
  static const Math::Point3D origin;
  const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
  return transform ? transform->m_Position : origin;
}

void Camera::SetViewVector(const Math::Vector3D& view)
{
  m_ViewVector = view;
  m_ViewVector.Normalize();
}

Graphics::GraphicsSpace* Camera::FindGraphicsSpace() const
{
  Engine::Space* space = GetOwner() ? GetOwner()->GetSpace() : nullptr;
  return space ? space->GetSystem<Graphics::GraphicsSpace>() : nullptr;
}

template <>
void Meta::Register<Camera>(Meta::Data& record)
{
  Meta::Registrar<Camera> r(record, "Camera");
  r.ValueHandler();
  r.Description("The view through which its space is seen.");
  r.Parent<Component>();
  r.Comment("The direction in which the camera looks (kept normalised).");
  r.AddProperty(Meta::Property_class<Camera, Math::Vector3D, const Math::Vector3D&>::Create(
                  "ViewVector", &Camera::GetViewVector, &Camera::SetViewVector))
    .SetExpose()
    .SetSerialize();
  r.Comment("Makes this camera the current camera of its space.");
  r.AddMethod("SetAsPrimaryCamera", &Camera::SetAsPrimaryCamera).SetExpose();
  Component::AddDependency("Camera", "Transform");
  Component::RegisterComponentType<Camera>("Camera", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Camera*>::Create(
      "Camera", &GameObject::GetComponent<Camera>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
