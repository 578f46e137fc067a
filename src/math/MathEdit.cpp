#include "math/MathEdit.h"

#include <imgui.h>

namespace Math
{
bool EditVector3D(const char* label, Vector3D& value)
{
  float components[3] = {value.x, value.y, value.z};
  const bool changed = ImGui::InputFloat3(label, components);
  value = Vector3D(components[0], components[1], components[2]);
  return changed;
}

bool EditQuaternion(const char* label, Quaternion& value)
{
  const Vector3D angles = value.GetEulerAngles();
  float components[3] = {angles.x, angles.y, angles.z};
  const bool changed = ImGui::InputFloat3(label, components);
  value = Quaternion::CreateFromEuler(components[0], components[1], components[2]);
  return changed;
}
}
