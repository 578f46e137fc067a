#pragma once

class GameObject;
namespace Meta
{
class Data;
}

// Gives scripts one on-screen debug text object: an object made from the
// archetype "DebugText" in the "HUD" space.  Only the last one made is
// remembered (by id, so a destroyed one reads as none).
class DebugInfo
{
public:
  virtual ~DebugInfo() = default;
  virtual const Meta::Data* GetType() const;

  // Makes another debug text object; without the archetype nothing is made
  // and the data fault is reported.
  static void CreateDebugText();
  // The last debug text object made, or null.
  static GameObject* GetDebugText();
};
