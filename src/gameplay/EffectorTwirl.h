#pragma once
#include "gameplay/Effector.h"
#include "math/Vector2D.h"

#include <vector>

// Spins each of the emitter's objects about the world y and z axes at rates
// of its own, drawn at Initialize for every place of the emitter's record
// storage (y rate from Horizontal, z rate from Vertical, radians a second).
class EffectorTwirl : public Effector
{
public:
  EffectorTwirl() = default;
  EffectorTwirl(const EffectorTwirl&) = default;
  EffectorTwirl& operator=(const EffectorTwirl&) = delete;

  // Connects the update, then draws one pair of rates per record place.
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;
  void Update(Event* event) override;

  Math::Vector2D m_Horizontal{-1.0f, 1.0f};
  Math::Vector2D m_Vertical{-1.0f, 1.0f};
  // (y-axis rate, z-axis rate) per record place.
  std::vector<Math::Vector2D> m_Rates;
};
