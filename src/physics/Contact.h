#pragma once
#include "math/Vector3D.h"

#include <deque>
#include <vector>

class Collider;
class ColliderAxisCube;
class ColliderCube;
class ColliderPlane;
class ColliderSphere;
class PhysicsBody;

// The working record of one candidate pair: the two bodies and colliders,
// and, once a test finds a contact, the unit normal pointing from collider A
// towards collider B (moving B along it separates the shapes) and the depth
// of the overlap along it.  Made fresh for every pair of a step.
class Contact
{
public:
  Contact() = default;
  Contact(Collider* a, Collider* b) : colliderA(a), colliderB(b) {}

  // Picks the test by the two shape kinds; true when the shapes touch.
  bool Collide();

  // The closed-form tests.  Each leaves normal and penetration alone when it
  // finds no contact.
  bool AxisCubeVsAxisCube(ColliderAxisCube& a, ColliderAxisCube& b);
  bool SphereVsSphere(ColliderSphere& a, ColliderSphere& b);
  bool AxisCubeVsSphere(ColliderAxisCube& box, ColliderSphere& sphere);
  bool CubeVsSphere(ColliderCube& box, ColliderSphere& sphere);
  bool PlaneVsCollider(ColliderPlane& plane, Collider& other);

  // GJK on the Minkowski difference A - B; on intersection EPA fills the
  // normal and penetration.  Both loops are capped: GJK reports no contact
  // at its cap, EPA takes the closest face found so far, and a contact whose
  // normal comes out zero counts as none.
  bool GJK();

  // The response: moves the bodies apart by part of the penetration, then
  // exchanges the restitution and friction impulses.
  void PositionalCorrection();
  void ApplyImpulse();
  // The two halves of the response for a caller that keeps a body's new
  // position or velocity elsewhere.  CorrectionShift gives the shift c and
  // the two shares (A moves by -c times its share, B by +c times its);
  // false when the correction moves nothing.  ExchangeImpulses applies the
  // impulses to the two velocities given for A's and B's (the bodies' own
  // or copies of them); the bodies give the masses and materials.
  bool CorrectionShift(Math::Vector3D& shift, float& shareA, float& shareB) const;
  void ExchangeImpulses(Math::Vector3D& velocityA, Math::Vector3D& velocityB) const;

  // The iteration caps of the two loops.
  static constexpr int kGjkIterations = 64;
  static constexpr int kEpaIterations = 128;

  PhysicsBody* bodyA = nullptr;
  Collider* colliderA = nullptr;
  PhysicsBody* bodyB = nullptr;
  Collider* colliderB = nullptr;
  bool swapped = false;
  Math::Vector3D normal{0.0f, 0.0f, 0.0f};
  float penetration = 0.0f;

  // ---- the pieces of GJK and EPA, public for their tests ----

  struct Face
  {
    Math::Vector3D a, b, c;
    Math::Vector3D n;
    float distance = 0.0f;
  };
  struct Edge
  {
    Math::Vector3D first, second;
  };
  // Newest point first.
  using Simplex = std::deque<Math::Vector3D>;

  static Math::Vector3D MinkowskiSupport(Collider& a, Collider& b, const Math::Vector3D& d);
  // Reduces the simplex towards the origin and sets the next direction;
  // true when the simplex encloses the origin.
  static bool DoSimplex(Simplex& simplex, Math::Vector3D& direction);
  static Face MakeFace(const Math::Vector3D& a, const Math::Vector3D& b, const Math::Vector3D& c);
  static Face FindClosestFace(const std::vector<Face>& faces);
  void ExpandPolytope(std::vector<Face>& faces, std::vector<Edge>& edges,
                      const Math::Vector3D& point) const;
  static void AddEdge(std::vector<Edge>& edges, const Math::Vector3D& x, const Math::Vector3D& y);
  // Fills normal and penetration from the enclosing simplex of four points.
  void EPA(const Simplex& simplex);
};
