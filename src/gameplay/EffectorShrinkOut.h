#pragma once
#include "gameplay/Effector.h"

// Shrinks the emitter's objects over the last part of their life: once the
// fraction of life left is at or below ShrinkStart, the scale is the start
// scale times that fraction divided by ShrinkStart.
class EffectorShrinkOut : public Effector
{
public:
  EffectorShrinkOut() = default;
  EffectorShrinkOut(const EffectorShrinkOut&) = default;
  EffectorShrinkOut& operator=(const EffectorShrinkOut&) = delete;

  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;
  void Update(Event* event) override;

  bool m_Active = true;
  float m_ShrinkStart = 5.0f;
};
