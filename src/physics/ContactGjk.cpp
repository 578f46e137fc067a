// GJK on the Minkowski difference of the two colliders and EPA for the
// contact normal and depth.  Both work only through the support mappings.
// This variant normalises its edge vectors and uses fixed thresholds of
// 0.001 (GJK) and 0.0001 (EPA).
#include "physics/Collider.h"
#include "physics/Contact.h"
#include "physics/PhysicsMath.h"

#include <cmath>

namespace
{
constexpr float kGjkThreshold = 0.001f;
constexpr float kEpaThreshold = 0.0001f;

Math::Vector3D Unit(const Math::Vector3D& v)
{
  return Physics::Normalized(v);
}

bool Finite(const Math::Vector3D& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

// Convex shapes overlap when the difference A - B contains the origin. Its furthest point along d
// is A's furthest point along d minus B's furthest point along -d.
Math::Vector3D Contact::MinkowskiSupport(Collider& a, Collider& b, const Math::Vector3D& d)
{
  return a.Support(d) - b.Support(-d);
}

bool Contact::GJK()
{
  Collider& a = *colliderA;
  Collider& b = *colliderB;
  Math::Vector3D d(0.0f, 1.0f, 0.0f);
  Simplex simplex{MinkowskiSupport(a, b, d)};
  d = Math::Vector3D(0.0f, -1.0f, 0.0f);
  for (int iteration = 0; iteration < kGjkIterations; ++iteration)
  {
    const Math::Vector3D w = MinkowskiSupport(a, b, d);
    simplex.push_front(w);
    // If the difference does not reach past the origin along d, the shapes are apart. With A
    // ending at x = 1 and B starting at x = 2, d = (1, 0, 0) gives w.x = -1. Written as a negated
    // comparison so that a NaN is rejected too.
    if (!(d.DotProduct(w) >= kGjkThreshold))
      return false;
    if (DoSimplex(simplex, d))
    {
      // EPA overwrites normal and penetration as it goes, so it runs on a copy and a rejected
      // result leaves this contact unchanged.
      Contact result(*this);
      result.EPA(simplex);
      if (Physics::NearlyZero(result.normal) || !Finite(result.normal) ||
          !std::isfinite(result.penetration))
        return false;
      normal = result.normal;
      penetration = result.penetration;
      return true;
    }
  }
  // Cycling on degenerate input (flat, zero-size or exactly touching shapes).
  return false;
}

bool Contact::DoSimplex(Simplex& simplex, Math::Vector3D& d)
{
  const Math::Vector3D A = simplex[0];
  const Math::Vector3D AO = Unit(-A);
  if (simplex.size() == 2)
  {
    const Math::Vector3D AB = Unit(simplex[1] - A);
    if (AB.DotProduct(AO) > kGjkThreshold)
    {
      // The double cross product is perpendicular to AB on the origin's side. It vanishes when the
      // origin lies on the line AB, and the direction then comes from crossing AB with the x axis.
      d = AB.CrossProduct(AO).CrossProduct(AB);
      if (Physics::NearlyZero(d))
        d = AB.CrossProduct(Math::Vector3D(1.0f, 0.0f, 0.0f));
    }
    else
    {
      simplex.pop_back();
      d = AO;
    }
    return false;
  }
  if (simplex.size() == 3)
  {
    const Math::Vector3D B = simplex[1];
    const Math::Vector3D C = simplex[2];
    const Math::Vector3D AB = Unit(B - A);
    const Math::Vector3D AC = Unit(C - A);
    const Math::Vector3D n = AB.CrossProduct(AC);
    // Both vectors lie in the triangle's plane and point outwards across AB and AC. BC needs no
    // test, because A was found by searching from it towards the origin.
    const Math::Vector3D abPerp = AB.CrossProduct(n);
    const Math::Vector3D acPerp = n.CrossProduct(AC);
    if (abPerp.DotProduct(AO) > kGjkThreshold)
    {
      simplex = {A, B};
      d = abPerp;
    }
    else if (acPerp.DotProduct(AO) > kGjkThreshold)
    {
      simplex = {A, C};
      d = acPerp;
    }
    else if (n.DotProduct(AO) > 0.0f)
      d = n;
    else
    {
      // Swapping B and C turns the winding so that AB x AC faces the new direction. The face
      // normals of the tetrahedron made with the next point rely on this to point outwards.
      simplex = {A, C, B};
      d = -n;
    }
    return false;
  }
  const Math::Vector3D B = simplex[1];
  const Math::Vector3D C = simplex[2];
  const Math::Vector3D D = simplex[3];
  const Math::Vector3D AB = Unit(B - A);
  const Math::Vector3D AC = Unit(C - A);
  const Math::Vector3D AD = Unit(D - A);
  // Only the three faces that meet at A are tested; A was found by searching from BCD towards the
  // origin.
  const Math::Vector3D nABC = AB.CrossProduct(AC);
  if (nABC.DotProduct(AO) > kGjkThreshold)
  {
    simplex = {A, B, C};
    d = nABC;
    return false;
  }
  const Math::Vector3D nACD = AC.CrossProduct(AD);
  if (nACD.DotProduct(AO) > kGjkThreshold)
  {
    simplex = {A, C, D};
    d = nACD;
    return false;
  }
  const Math::Vector3D nADB = AD.CrossProduct(AB);
  if (nADB.DotProduct(AO) > kGjkThreshold)
  {
    simplex = {A, D, B};
    d = nADB;
    return false;
  }
  return true;
}

Contact::Face Contact::MakeFace(const Math::Vector3D& a, const Math::Vector3D& b,
                                const Math::Vector3D& c)
{
  Face face{a, b, c, Unit((b - a).CrossProduct(c - a)), 0.0f};
  return face;
}

Contact::Face Contact::FindClosestFace(const std::vector<Face>& faces)
{
  Face best;
  float bestDistance = 3.4028235e38f;
  for (const Face& face : faces)
  {
    const float distance = std::fabs(face.n.DotProduct(face.a));
    if (distance < bestDistance)
    {
      bestDistance = distance;
      best = face;
      best.distance = distance;
    }
  }
  return best;
}

void Contact::AddEdge(std::vector<Edge>& edges, const Math::Vector3D& x, const Math::Vector3D& y)
{
  // Two removed faces run along their shared edge in opposite directions, so the two entries
  // cancel and the outline of the hole remains. Removing ABC and ACD drops C-A with A-C and leaves
  // A-B, B-C, C-D and D-A.
  for (auto it = edges.begin(); it != edges.end(); ++it)
    if (Physics::NearlyEqual(it->first, y) && Physics::NearlyEqual(it->second, x))
    {
      edges.erase(it);
      return;
    }
  edges.push_back({x, y});
}

void Contact::ExpandPolytope(std::vector<Face>& faces, std::vector<Edge>& edges,
                             const Math::Vector3D& p) const
{
  edges.clear();
  for (std::size_t i = 0; i < faces.size();)
  {
    const Face& f = faces[i];
    // A face that p lies in front of is no longer on the hull. Since f refers into the vector, its
    // edges are taken before the erase, after which i already names the next face.
    if ((p - f.a).DotProduct(f.n) > 0.0f)
    {
      AddEdge(edges, f.a, f.b);
      AddEdge(edges, f.b, f.c);
      AddEdge(edges, f.c, f.a);
      faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(i));
    }
    else
      ++i;
  }
  for (const Edge& edge : edges)
    faces.push_back(MakeFace(p, edge.first, edge.second));
}

void Contact::EPA(const Simplex& simplex)
{
  const Math::Vector3D& A = simplex[0];
  const Math::Vector3D& B = simplex[1];
  const Math::Vector3D& C = simplex[2];
  const Math::Vector3D& D = simplex[3];
  std::vector<Face> faces;
  // The vertex order relies on the winding DoSimplex leaves, which makes these normals point out
  // of the tetrahedron. Faces without area have no normal and are left out.
  for (const Face& face :
       {MakeFace(A, B, C), MakeFace(A, C, D), MakeFace(A, D, B), MakeFace(B, D, C)})
    if (!Physics::NearlyZero(face.n))
      faces.push_back(face);

  std::vector<Edge> edges;
  // The closest face with its support distance, kept in case the cap ends
  // the loop.
  for (int iteration = 0; iteration < kEpaIterations && !faces.empty(); ++iteration)
  {
    const Face f = FindClosestFace(faces);
    const Math::Vector3D p = MinkowskiSupport(*colliderA, *colliderB, f.n);
    const float dist = f.n.DotProduct(p);
    normal = f.n;
    penetration = dist;
    // Stops when the difference reaches less than 0.0001 beyond the face, as with dist = 0.50005
    // for a face at 0.5.
    if (std::fabs(dist) - f.distance < kEpaThreshold)
      return;
    ExpandPolytope(faces, edges, p);
  }
  // At the cap the last closest face stands; with no faces left there is
  // no usable normal.
  if (faces.empty())
    normal = Math::Vector3D();
}
