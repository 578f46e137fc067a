// Values the engine writes once per frame for every shader program.  This
// file lies directly in Shaders/, so it is only ever included, never compiled
// as a stage of its own.
cbuffer Globals
{
  float4x4 m_ViewPerspective;
  float4x4 m_InverseViewPerspective;
  float4x4 m_OriginViewPerspective;
  float4x4 m_Perspective;
  float4x4 m_View;
  float4 f4_GlobaAmbient;
  float3 f3_CameraPos;
  float f_Time;
  float3 f3_CameraView;
  float f_Rand;
  uint2 ui2_ScreenSize;
};
