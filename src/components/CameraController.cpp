/*
 * Moves a camera's object once per graphics frame so that the sphere around the active focus
 * targets stays in view. Initialize seeds a command stack with a framing entry; CameraShake and
 * CinematicPan push entries on top, and Update runs the top one alone, so the clocks of those
 * beneath stand still. The steps work on m_CameraPosition and m_ShakeOffset, and Update writes
 * their sum to the Transform. Framing turns the sphere into a distance, eases towards that place
 * and then applies the x and z limits.
 */
#include "components/CameraController.h"

#include "components/Camera.h"
#include "components/CameraInformation.h"
#include "core/GameLog.h"
#include "core/Random.h"
#include "engine/DataPlace.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsUpdate.h"
#include "math/Quaternion.h"
#include "math/Vector4D.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cmath>

namespace
{
// The speed cap towards a desired place that lies behind the camera.
constexpr float kBehindSpeed = 50.0f;

// Returns the one slot that all controllers share by reference, so that SetEmitterOffsetFinder can
// assign to it. It is null until then, and TrackEmitter does nothing while it is.
CameraController::EmitterOffsetFinder& EmitterFinder()
{
  static CameraController::EmitterOffsetFinder finder = nullptr;
  return finder;
}

// One 32-bit draw of the process-wide generator spread over [-a, a).
float ShakeComponent(float amplitude)
{
  // Worked in double because a float cannot hold every 32-bit draw exactly. With an amplitude of
  // 2, a draw of 0 gives -2 and a draw of 2147483648 gives 0.
  const double lo = -static_cast<double>(amplitude);
  const double hi = static_cast<double>(amplitude);
  const double u = static_cast<double>(Util::RandomGenerator()());
  return static_cast<float>(lo + (hi - lo) * u / 4294967296.0);
}
}

void CameraController::SetEmitterOffsetFinder(EmitterOffsetFinder finder)
{
  EmitterFinder() = finder;
}

void CameraController::Initialize()
{
  GameObject* owner = GetOwner();
  m_Camera = owner ? owner->GetComponent<Camera>() : nullptr;
  if (!m_Camera)
    EH_ERROR("Camera controller must be attached to an object with a camera! It moves nothing." +
             Engine::DataPlace(*this));
  if (Engine::Space* space = owner ? owner->GetSpace() : nullptr)
    space->GetEventManager().Connect(this, &CameraController::OnGraphicsUpdate, "GraphicsUpdate");
  if (m_Camera)
  {
    // The controller takes over from wherever the camera stands, so that a
    // first frame that does not move it leaves it there.
    m_LastTransformPosition = m_Camera->GetPosition();
    m_CameraPosition = m_LastTransformPosition;
  }
  // In an empty stack this becomes the bottom entry, which Update never removes, so framing comes
  // back into force once the shakes and pans above it have ended.
  m_Commands.push_back(CameraCommand{});
}

std::unique_ptr<Component> CameraController::Clone() const
{
  auto clone = std::make_unique<CameraController>(*this);
  // The camera of the copy is found on its own object at its Initialize.
  clone->m_Camera = nullptr;
  return clone;
}

const Meta::Data* CameraController::GetType() const
{
  return &Meta::TypeOf<CameraController>();
}

void CameraController::OnGraphicsUpdate(Event* event)
{
  // The cast is unchecked, so this handler may only be connected to events that are GraphicsUpdate
  // objects.
  Update(static_cast<GraphicsUpdate*>(event)->m_Dt);
}

Transform* CameraController::GetTransform() const
{
  return GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
}

void CameraController::Update(float dt)
{
  // An inactive controller also stops the clocks of its commands: a shake or pan goes on where it
  // left off once m_Active is true again.
  if (!m_Active || m_Commands.empty())
    return;
  // The camera is looked up again: one removed from the object since must
  // not be read.
  m_Camera = GetOwner() ? GetOwner()->GetComponent<Camera>() : nullptr;
  Transform* transform = GetTransform();
  if (!m_Camera || !transform)
    return;

  CameraCommand& command = m_Commands.back();
  switch (command.m_Kind)
  {
  case CameraCommandKind::Frame: FramingStep(*transform, dt); break;
  case CameraCommandKind::Shake:
    ShakeStep(command, dt);
    FramingStep(*transform, dt);
    break;
  case CameraCommandKind::Pan:
    // A pan uses up its travel time first and its hold time after that. With 2 seconds of travel,
    // 1 of hold and a dt of 0.5, four updates move the camera, two hold it, and the sixth leaves
    // m_Time at 0, which removes the command.
    if (command.m_Interval > 0.0f)
    {
      m_CameraPosition = m_CameraPosition + command.m_Vector * dt;
      command.m_Interval -= dt;
    }
    else
      command.m_Time -= dt;
    break;
  }

  transform->m_Position = m_CameraPosition + m_ShakeOffset;

  // A finished command gives way to the one below it; the bottom command
  // stays.
  if (m_Commands.size() > 1 && m_Commands.back().m_Time <= 0.0f)
  {
    // The offset outlives the step that drew it; left in place it would still be added to the
    // position with no shake running.
    m_ShakeOffset = Math::Vector3D(0.0f, 0.0f, 0.0f);
    m_Commands.pop_back();
  }
}

void CameraController::ShakeStep(CameraCommand& shake, float dt)
{
  // A new shake has a countdown of 0 and so draws an offset in its first update. Between draws the
  // last offset stays in force.
  if (shake.m_Countdown <= 0.0f)
  {
    m_ShakeOffset.x = ShakeComponent(shake.m_Vector.x);
    m_ShakeOffset.y = ShakeComponent(shake.m_Vector.y);
    m_ShakeOffset.z = ShakeComponent(shake.m_Vector.z);
    shake.m_Countdown = shake.m_Interval;
  }
  else
    shake.m_Countdown -= dt;
  shake.m_Time -= dt;
}

void CameraController::FramingStep(Transform& transform, float dt)
{
  const Math::Vector3D view = m_Camera->m_ViewVector;
  const Math::Vector3D up = m_Camera->GetUpVector();
  const Math::Point3D current = transform.m_Position;
  const Math::Vector4D sphere = CameraInformation::Get().GetFocusSphere();
  const Math::Point3D centre(sphere.x, sphere.y, sphere.z);
  const float radius = sphere.w;
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  const float fov = engine.GetFieldOfView();
  const float width = static_cast<float>(engine.GetWidth());

  // The distance at which the sphere fills the field of view, kept between
  // the minimum zoom and what the limits allow (infinite or NaN limits,
  // the default, allow anything).
  const float angle = (90.0f - fov * 0.5f + m_InnerPad) * 3.14159f / 180.0f;
  // A field of view of 60 degrees and a radius of 10 give tan(60) * 10, about 17.3, which the
  // default m_MinZoom raises to 25; an inner pad of 10 gives about 27.5. The pad must stay below
  // half the field of view, or the angle reaches 90 degrees and the tangent turns negative.
  const float fitting = static_cast<float>(std::tan(static_cast<double>(angle)) * radius);
  const float limit = std::fabs(((m_Max_X - m_Min_X) + (m_Max_Z - m_Min_Z)) * view.z);
  m_Zoom = std::max(fitting, m_MinZoom);
  if (limit < m_Zoom)
    m_Zoom = limit;
  // A tight limit can push m_Zoom below m_MinZoom. The distance is raised again here, while m_Zoom
  // keeps the limited value for ApplyLimits and GetZoom.
  const float distance = std::max(m_Zoom, m_MinZoom);

  // Ease towards the desired place: not at all when it lies ahead within the
  // dead zone, faster the farther it is.
  const Math::Point3D desired = centre - view * distance;
  Math::Vector3D toDesired = desired - current;
  const float excess = toDesired.Length() - m_DeadZone;
  float cap = m_PanSpeed;
  // A negative dot product means that the desired place lies behind the camera; the dead zone is
  // then not consulted. The early return in the other case skips the limits too, so changed limits
  // act from the next move on.
  if (toDesired.DotProduct(view) < 0.0f)
    cap = kBehindSpeed;
  else if (excess <= 0.0f)
    return;
  toDesired.Normalize();
  // The cap bounds one factor, not the speed itself: 8 units away, with a dead zone of 2 and a cap
  // of 4, the speed is log2(8) * 4 = 12 units per second. A dead zone of at least 1 keeps the
  // logarithm positive on a forward move.
  const float step = std::log2(m_DeadZone + excess) * std::min(excess, cap) * dt;
  Math::Point3D next = current + toDesired * step;

  ApplyLimits(next, view, up, fov, width);
  // Runs before the two positions below are stored, so it measures the previous move.
  TrackEmitter(dt);
  m_LastTransformPosition = current;
  m_CameraPosition = next;
}

void CameraController::ApplyLimits(Math::Point3D& position, const Math::Vector3D& view,
                                   const Math::Vector3D& up, float fov, float width) const
{
  const float zoom = m_Zoom;
  // The half width below is positive only when right points to negative x. With up (0, 1, 0) and a
  // view of (0, -0.6, -0.8) the product is (-0.8, 0, 0), normalised to (-1, 0, 0).
  Math::Vector3D right = up.CrossProduct(view);
  right.Normalize();
  // Half the width of the visible area, growing with the zoom distance and
  // the render width.
  const float halfWidth = (zoom - 0.1f) / 999.9f * width * (-right.x) * 0.5f;
  // The z offsets of the points at the zoom distance along the upper and
  // lower edges of the view.
  const Math::Vector3D upperEdge = Math::Quaternion(right, fov * 0.5f).RotateVector(view);
  const Math::Vector3D lowerEdge = Math::Quaternion(right, -fov * 0.5f).RotateVector(view);
  const float upperZ = upperEdge.z * zoom;
  const float lowerZ = lowerEdge.z * zoom;
  const float lowX = view.x * zoom - halfWidth;
  const float highX = view.x * zoom + halfWidth;

  bool zHigh = position.z - upperZ > m_Max_Z;
  bool zLow = m_Min_Z > position.z + lowerZ;
  bool xLow = m_Min_X > position.x + lowX;
  bool xHigh = position.x + highX > m_Max_X;
  if (zHigh)
    position.z = m_Max_Z + upperZ;
  if (zLow)
    position.z = m_Min_Z - lowerZ;
  if (xLow)
    position.x = m_Min_X - lowX;
  if (xHigh)
    position.x = m_Max_X - highX;

  // A box narrower than the view on an axis: centre the view on it.
  zHigh = zHigh || position.z - upperZ > m_Max_Z;
  // Moving the view off one limit can push it over the opposite one, so the tests run again and
  // keep their earlier results. With limits of -10 and 10, offsets of -15 and 15 and x at 8, only
  // xHigh is set at first and x becomes -5; now xLow is true as well.
  zLow = zLow || m_Min_Z > position.z + lowerZ;
  xLow = xLow || m_Min_X > position.x + lowX;
  xHigh = xHigh || position.x + highX > m_Max_X;
  if (zHigh && zLow)
    position.z = (upperZ + m_Max_Z + m_Min_Z - lowerZ) * 0.5f;
  if (xLow && xHigh)
    position.x = (lowX + m_Max_X + m_Min_X + highX) * 0.5f;
}

void CameraController::TrackEmitter(float dt)
{
  // Without time passing there is no speed to lead by.
  if (dt == 0.0f || !EmitterFinder() || !GetOwner())
    return;
  if (Math::Vector3D* offset = EmitterFinder()(*GetOwner()))
    *offset = (m_CameraPosition - m_LastTransformPosition) / dt * m_TrackingModifier;
}

// Opening x or z alone lifts the zoom cap in FramingStep, because the cap adds both extents and
// one infinite extent makes the sum infinite.
void CameraController::ResetConstraints(bool x, bool y, bool z)
{
  if (x)
  {
    m_Max_X = FLT_MAX;
    m_Min_X = -FLT_MAX;
  }
  if (y)
  {
    m_Max_Y = FLT_MAX;
    m_Min_Y = -FLT_MAX;
  }
  if (z)
  {
    m_Max_Z = FLT_MAX;
    m_Min_Z = -FLT_MAX;
  }
}

void CameraController::CameraShake(const Math::Vector3D& magnitude, float duration, float interval)
{
  if (!m_Commands.empty() && m_Commands.back().m_Kind == CameraCommandKind::Shake)
  {
    CameraCommand& shake = m_Commands.back();
    // The amplitude is replaced only when the new one is larger on all three axes: (2, 2, 1)
    // leaves (1, 1, 1) as it is. The longer duration and the shorter interval win separately.
    if (shake.m_Vector.x < magnitude.x && shake.m_Vector.y < magnitude.y &&
        shake.m_Vector.z < magnitude.z)
      shake.m_Vector = magnitude;
    shake.m_Time = std::max(shake.m_Time, duration);
    shake.m_Interval = std::min(shake.m_Interval, interval);
    return;
  }
  CameraCommand shake;
  shake.m_Kind = CameraCommandKind::Shake;
  shake.m_Time = duration;
  shake.m_Vector = magnitude;
  shake.m_Interval = interval;
  shake.m_Countdown = 0.0f;
  m_Commands.push_back(shake);
}

void CameraController::CinematicPan(const Math::Point3D& target, float distance, float travelTime,
                                    float holdTime)
{
  if (!m_Commands.empty() && m_Commands.back().m_Kind == CameraCommandKind::Pan)
    m_Commands.pop_back();
  const Math::Vector3D view = m_Camera ? m_Camera->m_ViewVector : Math::Vector3D();
  const Math::Point3D destination = target - view * distance;
  Math::Vector3D travel = destination - m_CameraPosition;
  // The length is taken before Normalize discards it, since the velocity needs both: 30 units in 2
  // seconds become the direction times 15.
  const float length = travel.Length();
  travel.Normalize();
  CameraCommand pan;
  pan.m_Kind = CameraCommandKind::Pan;
  pan.m_Time = holdTime;
  // Without travel time the pan never moves (it only holds), so its
  // velocity is kept finite rather than infinite.
  pan.m_Vector = travelTime > 0.0f ? travel * (length / travelTime) : Math::Vector3D();
  pan.m_Interval = travelTime;
  pan.m_Countdown = 0.0f;
  m_Commands.push_back(pan);
}

template <>
void Meta::Register<CameraController>(Meta::Data& record)
{
  using Controller = CameraController;
  Meta::Registrar<Controller> r(record, "CameraController");
  r.ValueHandler();
  r.Description("Moves its camera so that every active camera focus stays in view.");
  r.Parent<Component>();
  r.Comment("Reopens the limits of each axis whose flag is true (x, y, z).");
  r.AddMethod("ResetConstraints", &Controller::ResetConstraints).SetExpose();
  r.Comment("Shakes the camera: amplitude per axis, duration and interval in seconds.");
  r.AddMethod("CameraShake", &Controller::CameraShake).SetExpose();
  r.Comment("Glides to a distance back from a target, then holds: distance, travel and hold "
            "times in seconds.");
  r.AddMethod("CinematicPan", &Controller::CinematicPan).SetExpose();
  r.Comment("False freezes the camera where it is.");
  // Only the settings are registered from here on; the command stack, the positions and m_Zoom are
  // running state and stay out of the record.
  r.AddMember("m_Active", &Controller::m_Active).SetExpose().SetSerialize();
  r.Comment("The least distance from the focus.");
  r.AddMember("m_MinZoom", &Controller::m_MinZoom).SetExpose().SetSerialize();
  r.Comment("Degrees added to the framing angle (more pad, more distance).");
  r.AddMember("m_InnerPad", &Controller::m_InnerPad).SetExpose().SetSerialize();
  r.Comment("The speed cap of the framing move.");
  r.AddMember("m_PanSpeed", &Controller::m_PanSpeed).SetExpose().SetSerialize();
  r.Comment("Distance from the desired place within which the camera does not move forward.");
  r.AddMember("m_DeadZone", &Controller::m_DeadZone).SetExpose().SetSerialize();
  r.Comment("Factor of the particle emitter's lead along the camera's movement.");
  r.AddMember("m_TrackingModifier", &Controller::m_TrackingModifier).SetExpose().SetSerialize();
  r.AddMember("m_AreaModifier", &Controller::m_AreaModifier).SetExpose().SetSerialize();
  r.Comment("Limits of the visible area (y is never applied).");
  r.AddMember("m_Max_X", &Controller::m_Max_X).SetExpose().SetSerialize();
  r.AddMember("m_Min_X", &Controller::m_Min_X).SetExpose().SetSerialize();
  r.AddMember("m_Max_Y", &Controller::m_Max_Y).SetExpose().SetSerialize();
  r.AddMember("m_Min_Y", &Controller::m_Min_Y).SetExpose().SetSerialize();
  r.AddMember("m_Max_Z", &Controller::m_Max_Z).SetExpose().SetSerialize();
  r.AddMember("m_Min_Z", &Controller::m_Min_Z).SetExpose().SetSerialize();
  Component::AddDependency("CameraController", "Camera");
  Component::RegisterComponentType<Controller>("CameraController", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Controller*>::Create(
      "CameraController", &GameObject::GetComponent<Controller>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
