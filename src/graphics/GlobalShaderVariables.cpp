/*
 * Keeps the per-frame shader values both as members and as entries of the variable table.
 * RegisterVariables creates the entries by name and keeps pointers to them, so later writes need
 * no name lookup. The setters store their inputs, and Update derives the matrix products from
 * them; a camera or projection set after Update reaches the products at the next Update.
 */
#include "graphics/GlobalShaderVariables.h"

namespace Graphics
{
GlobalShaderVariables::GlobalShaderVariables() = default;

// SetVariable creates the entry that FindVariable then returns. The kept pointer requires the
// entry to stay at its address while this object writes through it.
template <class T>
void GlobalShaderVariables::Register(const std::string& name, const T& value,
                                     GlobalVariable*& entry)
{
  SetVariable(name, value);
  entry = FindVariable(name);
}

template <class T>
void GlobalShaderVariables::Write(GlobalVariable* entry, const T& value)
{
  // The entry is null until RegisterVariables has run; the member then holds the value, which
  // registration picks up.
  if (entry)
    VariableTable::SetVariable(*entry, value);
}

void GlobalShaderVariables::RegisterVariables()
{
  Register("m_ViewPerspective", m_ViewPerspective, m_ViewPerspectiveEntry);
  Register("m_OriginViewPerspective", m_OriginViewPerspective, m_OriginViewPerspectiveEntry);
  Register("m_InverseViewPerspective", m_InverseViewPerspective, m_InverseViewPerspectiveEntry);
  Register("m_Perspective", m_Perspective, m_PerspectiveEntry);
  Register("m_View", m_View, m_ViewEntry);
  Register("f4_GlobaAmbient", m_GlobalAmbient, m_GlobalAmbientEntry);
  Register("f3_CameraPos", m_CameraPosition, m_CameraPositionEntry);
  Register("f3_CameraView", m_CameraView, m_CameraViewEntry);
  Register("f_Time", m_Time, m_TimeEntry);
  Register("f_Rand", m_Random, m_RandomEntry);
  Register("ui2_ScreenSize", m_ScreenSize, m_ScreenSizeEntry);
}

// The factor is 2 to the power -32, so 2147483648 gives 0.5. The largest input, 4294967295, rounds
// up to 4294967296 as a float and gives exactly 1.0, so the range includes 1.
float GlobalShaderVariables::ScaleRandom(uint32_t output)
{
  return static_cast<float>(static_cast<double>(output)) * 2.3283064e-10f;
}

void GlobalShaderVariables::Update(float dt)
{
  // The inverse is taken from the fresh product, so this order matters.
  m_ViewPerspective = Math::MatrixMultiply(m_View, m_Perspective);
  m_InverseViewPerspective = Math::MatrixInverse(m_ViewPerspective);
  // The camera's rotation and projection without its position.
  Math::Matrix4x4 originView = m_View;
  // Row 3 holds the translation, because vectors multiply from the left; clearing it leaves the
  // rotation.
  originView.m[3][0] = 0.0f;
  originView.m[3][1] = 0.0f;
  originView.m[3][2] = 0.0f;
  m_OriginViewPerspective = Math::MatrixMultiply(originView, m_Perspective);

  m_Time += dt;
  Write(m_TimeEntry, m_Time);
  Write(m_ViewPerspectiveEntry, m_ViewPerspective);
  Write(m_InverseViewPerspectiveEntry, m_InverseViewPerspective);
  Write(m_OriginViewPerspectiveEntry, m_OriginViewPerspective);

  m_Random = ScaleRandom(static_cast<uint32_t>(m_Generator()));
  Write(m_RandomEntry, m_Random);
}

void GlobalShaderVariables::SetCamera(const Math::Matrix4x4& view, const Math::Point3D& position,
                                      const Math::Vector3D& viewVector)
{
  m_View = view;
  Write(m_ViewEntry, m_View);
  m_CameraPosition = position;
  Write(m_CameraPositionEntry, m_CameraPosition);
  m_CameraView = viewVector;
  Write(m_CameraViewEntry, m_CameraView);
}

void GlobalShaderVariables::SetPerspective(const Math::Matrix4x4& perspective)
{
  m_Perspective = perspective;
  Write(m_PerspectiveEntry, m_Perspective);
}

void GlobalShaderVariables::SetGlobalAmbient(const Math::Color& ambient)
{
  m_GlobalAmbient = ambient;
  Write(m_GlobalAmbientEntry, m_GlobalAmbient);
}

void GlobalShaderVariables::SetScreenSize(uint32_t width, uint32_t height)
{
  m_ScreenSize.x = width;
  m_ScreenSize.y = height;
  Write(m_ScreenSizeEntry, m_ScreenSize);
}
}
