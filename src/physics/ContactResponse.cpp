// The response to a contact between two related, solid bodies: a positional
// correction along the normal, then a restitution impulse along it and a
// Coulomb friction impulse along the tangent.  Masses come from the bodies;
// a mass of 0 stands for an immovable body.  Each contact is resolved once,
// with no iteration over the set of contacts.
#include "physics/Contact.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Penetration left alone.
constexpr float kSlop = 0.1f;
// Share of the remaining penetration removed per step.
constexpr float kCorrection = 0.7f;
// Smallest tangential impulse applied.
constexpr float kFrictionThreshold = 0.001f;

float InverseMass(float mass)
{
  return mass > 0.0f ? 1.0f / mass : 0.0f;
}
}

void Contact::PositionalCorrection()
{
  Math::Vector3D c;
  float shareA = 0.0f;
  float shareB = 0.0f;
  if (!CorrectionShift(c, shareA, shareB))
    return;
  bodyA->SetPosition(bodyA->GetPosition() - c * shareA);
  bodyB->SetPosition(bodyB->GetPosition() + c * shareB);
}

bool Contact::CorrectionShift(Math::Vector3D& shift, float& shareA, float& shareB) const
{
  if (!bodyA || !bodyB)
    return false;
  const float p = penetration - kSlop;
  if (p <= 0.0f)
    return false;
  const float ma = bodyA->GetMass();
  const float mb = bodyB->GetMass();
  if (ma + mb <= 0.0f)
    return false;
  shift = normal * (kCorrection * p / (ma + mb));
  // Each body moves by the other's share; against an immovable body the
  // movable one takes the whole correction.
  const bool bothMovable = ma != 0.0f && mb != 0.0f;
  shareA = bothMovable ? mb : ma;
  shareB = bothMovable ? ma : mb;
  // Two colliders of one object give the same body twice: it stays put.
  return bodyA != bodyB;
}

void Contact::ApplyImpulse()
{
  if (!bodyA || !bodyB || bodyA == bodyB)
    return;
  ExchangeImpulses(bodyA->m_Velocity, bodyB->m_Velocity);
}

void Contact::ExchangeImpulses(Math::Vector3D& velocityA, Math::Vector3D& velocityB) const
{
  const Math::Vector3D rv = velocityB - velocityA;
  const float vn = rv.DotProduct(normal);
  if (vn > 0.0f)
    return;
  const float e = std::min(bodyA->m_Material.Bounciness, bodyB->m_Material.Bounciness);
  const float invA = InverseMass(bodyA->GetMass());
  const float invB = InverseMass(bodyB->GetMass());
  const float s = invA + invB;
  const float j = s != 0.0f ? -(1.0f + e) * vn / s : 0.0f;
  velocityA = velocityA - normal * (j * invA);
  velocityB = velocityB + normal * (j * invB);

  const Math::Vector3D t = Physics::Normalized(rv - normal * vn);
  const float jt = s != 0.0f ? -rv.DotProduct(t) / s : 0.0f;
  if (std::fabs(jt) <= kFrictionThreshold)
    return;
  const float fa = bodyA->m_Material.Friction;
  const float fb = bodyB->m_Material.Friction;
  const float mu = std::sqrt(fa * fa + fb * fb);
  const Math::Vector3D f = mu * j > std::fabs(jt) ? t * jt : t * (-j * mu);
  velocityA = velocityA - f * invA;
  velocityB = velocityB + f * invB;
}
