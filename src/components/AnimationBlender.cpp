#include "components/AnimationBlender.h"

#include "components/PlayableAnimation.h"

#include <cstdio>

bool AnimationBlender::Update(float dt)
{
  m_Elapsed += dt;
  // Once past the duration the end weight is written, so a fade to 0 leaves
  // nothing showing; a blender of no duration does so at once (no division
  // by zero).
  if (m_Elapsed > m_Duration || !(m_Duration > 0.0f))
  {
    if (m_Target)
      m_Target->Weight = m_EndWeight;
    return true;
  }
  if (m_Target)
    m_Target->Weight = m_StartWeight + (m_EndWeight - m_StartWeight) * m_Elapsed / m_Duration;
  return false;
}

bool CrossFadeBlend::Update(float dt)
{
  m_Elapsed += dt;
  if (m_Elapsed > m_Duration || !(m_Duration > 0.0f))
  {
    if (m_Target)
      m_Target->Weight = 0.0f;
    if (m_To)
      m_To->Weight = 1.0f;
    return true;
  }
  if (m_Target && m_To)
  {
    m_Target->Weight = 1.0f - m_Elapsed / m_Duration;
    m_To->Weight = m_Elapsed / m_Duration;
    std::printf("%f, %f\n", m_Target->Weight, m_To->Weight);
  }
  return false;
}
