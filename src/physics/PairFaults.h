#pragma once
#include <set>
#include <string>
#include <utility>

class Collider;

// The faults that make the physics step skip a pair: a collider whose
// object has no PhysicsBody, or whose body's object has no Transform (each
// an error), or a plane without a Normal (a warning).  Each is reported once
// per object and fault, naming the object.
class PairFaults
{
public:
  enum Fault
  {
    kNoBody,
    kNoTransform,
    kNoNormal
  };

  // Reports the fault of the collider's object unless it was reported before.
  void Report(const Collider& collider, Fault fault);

private:
  static std::string Describe(const Collider& collider);

  // (object id, fault) pairs already reported.
  std::set<std::pair<unsigned, int>> m_Reported;
};
