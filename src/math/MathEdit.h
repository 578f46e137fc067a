#pragma once

#include "math/Quaternion.h"
#include "math/Vector3D.h"

// Editor fields of the math values (Dear ImGui; call inside a GUI frame).
namespace Math
{
// A three-float field over a copy of the vector that is written back;
// true when the field changed.
bool EditVector3D(const char* label, Vector3D& value);

// The rotation shown as Euler angles in degrees.  The quaternion is replaced by
// the rotation of the shown angles every time the field is drawn (its
// canonical, normalised form); true when the field changed.
bool EditQuaternion(const char* label, Quaternion& value);
}
