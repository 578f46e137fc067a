#pragma once
#include "graphics/VariableTable.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <random>

namespace Graphics
{
// The values every shader program reads for the whole frame, by their shader
// names: the camera and projection matrices and their products, the camera's
// position and view direction, the global ambient colour ("f4_GlobaAmbient",
// spelled as the shaders spell it), the time, a random number and the screen
// size; and the views the engine provides (G-buffer targets, light buffer,
// light list) through the table's resources.
//
// RegisterVariables creates the standard entries (version 1 each); the
// writers below then write through the kept entries.  Before registration
// they only store the value.
class GlobalShaderVariables : public VariableTable
{
public:
  GlobalShaderVariables();

  // Writes every standard variable once by name and keeps its entry.
  void RegisterVariables();
  // Once per frame: the view-perspective products, time += dt, and the next
  // random number.
  void Update(float dt);
  // The camera's view matrix, position and view direction.
  void SetCamera(const Math::Matrix4x4& view, const Math::Point3D& position,
                 const Math::Vector3D& viewVector);
  void SetPerspective(const Math::Matrix4x4& perspective);
  void SetGlobalAmbient(const Math::Color& ambient);
  void SetScreenSize(uint32_t width, uint32_t height);

  const Math::Matrix4x4& GetPerspective() const { return m_Perspective; }
  const Math::Matrix4x4& GetView() const { return m_View; }
  const Math::Matrix4x4& GetViewPerspective() const { return m_ViewPerspective; }
  const Math::Matrix4x4& GetInverseViewPerspective() const { return m_InverseViewPerspective; }
  const Math::Matrix4x4& GetOriginViewPerspective() const { return m_OriginViewPerspective; }
  const Math::Point3D& GetCameraPosition() const { return m_CameraPosition; }
  const Math::Vector3D& GetCameraView() const { return m_CameraView; }
  const Math::Color& GetGlobalAmbient() const { return m_GlobalAmbient; }
  float GetTime() const { return m_Time; }
  float GetRandom() const { return m_Random; }
  UInt2 GetScreenSize() const { return m_ScreenSize; }

  // The scaling of a generator output into "f_Rand": unsigned to double, to
  // float, times 2 to the power -32 in single precision.
  static float ScaleRandom(uint32_t output);

private:
  template <class T>
  void Register(const std::string& name, const T& value, GlobalVariable*& entry);
  template <class T>
  static void Write(GlobalVariable* entry, const T& value);

  Math::Matrix4x4 m_Perspective;
  GlobalVariable* m_PerspectiveEntry = nullptr;
  Math::Matrix4x4 m_View;
  GlobalVariable* m_ViewEntry = nullptr;
  Math::Matrix4x4 m_ViewPerspective;
  GlobalVariable* m_ViewPerspectiveEntry = nullptr;
  Math::Matrix4x4 m_InverseViewPerspective;
  GlobalVariable* m_InverseViewPerspectiveEntry = nullptr;
  Math::Matrix4x4 m_OriginViewPerspective;
  GlobalVariable* m_OriginViewPerspectiveEntry = nullptr;
  Math::Point3D m_CameraPosition;
  GlobalVariable* m_CameraPositionEntry = nullptr;
  Math::Vector3D m_CameraView;
  GlobalVariable* m_CameraViewEntry = nullptr;
  Math::Color m_GlobalAmbient{0.1f, 0.1f, 0.1f, 0.0f};
  GlobalVariable* m_GlobalAmbientEntry = nullptr;
  float m_Time = 0.0f;
  GlobalVariable* m_TimeEntry = nullptr;
  float m_Random = 0.0f;
  GlobalVariable* m_RandomEntry = nullptr;
  UInt2 m_ScreenSize;
  GlobalVariable* m_ScreenSizeEntry = nullptr;

  // Seeded with 5489, so "f_Rand" runs the same sequence every run.
  std::mt19937 m_Generator{5489u};
};
}
