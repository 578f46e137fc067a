#pragma once
#include "engine/Component.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <cfloat>
#include <deque>

class Camera;
class Event;
class GameObject;
class Transform;

// What a camera command does in the controller's frame.
enum class CameraCommandKind
{
  Frame, // framing only
  Shake, // the shake step, then framing
  Pan,   // the pan step only
};

// One entry of the controller's command stack; the fields mean different
// things per kind.
struct CameraCommand
{
  CameraCommandKind m_Kind = CameraCommandKind::Frame;
  // Frame: -1.  Shake: seconds of shaking left.  Pan: seconds of holding
  // left after arrival.
  float m_Time = -1.0f;
  // Shake: amplitude per axis.  Pan: velocity in units per second.
  Math::Vector3D m_Vector{0.0f, 0.0f, 0.0f};
  // Shake: seconds between two new offsets.  Pan: seconds of travel left.
  float m_Interval = 0.0f;
  // Shake: seconds until the next new offset.
  float m_Countdown = 0.0f;
};

// Drives a camera object during play.  Once per graphics frame it moves its
// object's Transform so that the active camera focus targets stay in view:
// it finds the distance at which their combined sphere fills the field of
// view, eases towards the place that far back along the camera's view at a
// logarithmic speed with a dead zone, and keeps the visible ground inside
// optional x and z limits.  Scripts lay a shake (a random offset renewed at
// an interval) or a cinematic pan (a glide to a point, then a hold) over the
// framing; the last command of the stack is the one in force.
class CameraController : public Component
{
public:
  CameraController() = default;

  // Finds the camera, connects to "GraphicsUpdate" and seeds the stack.
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // One frame of the controller (the "GraphicsUpdate" handler).
  void OnGraphicsUpdate(Event* event);
  void Update(float dt);

  // For each true flag, reopens the limits of that axis.
  void ResetConstraints(bool x, bool y, bool z);
  // Starts a shake, or strengthens the one in force.
  void CameraShake(const Math::Vector3D& magnitude, float duration, float interval);
  // Glides to `distance` units back from the target along the camera's view
  // in `travelTime` seconds, then holds there for `holdTime` seconds.  A new
  // pan replaces one in force.
  void CinematicPan(const Math::Point3D& target, float distance, float travelTime, float holdTime);

  const std::deque<CameraCommand>& GetCommands() const { return m_Commands; }
  const Math::Point3D& GetCameraPosition() const { return m_CameraPosition; }
  const Math::Vector3D& GetShakeOffset() const { return m_ShakeOffset; }
  float GetZoom() const { return m_Zoom; }

  // Where the camera's object keeps the spawn-zone offset of its object
  // emitter ("Emitter"): the gameplay library installs a finder that answers
  // the object's emitter offset, or null when the object has no emitter.
  using EmitterOffsetFinder = Math::Vector3D* (*)(GameObject& object);
  static void SetEmitterOffsetFinder(EmitterOffsetFinder finder);

  bool m_Active = true;
  float m_MinZoom = 25.0f;
  // Degrees added to the framing angle (more pad, more distance).
  float m_InnerPad = 0.0f;
  float m_PanSpeed = 4.0f;
  float m_DeadZone = 2.0f;
  float m_TrackingModifier = 1.0f;
  // Stored for scripts and files; the controller does not use it.
  float m_AreaModifier = 1.0f;
  float m_Max_X = FLT_MAX;
  float m_Min_X = -FLT_MAX;
  // Stored and reset only: the height is never limited.
  float m_Max_Y = FLT_MAX;
  float m_Min_Y = -FLT_MAX;
  float m_Max_Z = FLT_MAX;
  float m_Min_Z = -FLT_MAX;

private:
  Transform* GetTransform() const;
  void ShakeStep(CameraCommand& shake, float dt);
  void FramingStep(Transform& transform, float dt);
  // Moves the new position so that the visible area stays inside the x and
  // z limits.
  void ApplyLimits(Math::Point3D& position, const Math::Vector3D& view, const Math::Vector3D& up,
                   float fov, float width) const;
  void TrackEmitter(float dt);

  Camera* m_Camera = nullptr;
  Math::Point3D m_CameraPosition{0.0f, 0.0f, 0.0f};
  Math::Vector3D m_ShakeOffset{0.0f, 0.0f, 0.0f};
  std::deque<CameraCommand> m_Commands;
  float m_Zoom = 25.0f;
  Math::Point3D m_LastTransformPosition{0.0f, 0.0f, 0.0f};
};
