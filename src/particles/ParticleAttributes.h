#pragma once
#include "math/Color.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "particles/ParticleAttribute.h"
#include "reflection/TypeOf.h"

#include <vector>

// What every attribute class shares: its copy and its type record.
template <class Derived>
class ParticleAttributeOf : public ParticleAttribute
{
public:
  ParticleAttribute* Clone() const override
  {
    return new Derived(static_cast<const Derived&>(*this));
  }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Derived>(); }
};

// A constant acceleration (gravity, wind).
class ParticleAttribute_Acceleration : public ParticleAttributeOf<ParticleAttribute_Acceleration>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "Acceleration"; }

  Math::Vector3D Acceleration{0.0f, 0.0f, 0.0f};
};

// Particles bounce off the scene's depth.
class ParticleAttribute_DepthCollision
  : public ParticleAttributeOf<ParticleAttribute_DepthCollision>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "DepthCollision"; }

  bool IsOn = false;
};

// The colour particles start with.
class ParticleAttribute_InitialColor : public ParticleAttributeOf<ParticleAttribute_InitialColor>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "InitialColor"; }

  Math::Color Color{0.0f, 0.0f, 0.0f, 1.0f};
};

// A colour blended from the begin to the end colour over each particle's life.
class ParticleAttribute_ColorOverLife : public ParticleAttributeOf<ParticleAttribute_ColorOverLife>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "ColorOverLife"; }

  Math::Color BeginColor{0.0f, 0.0f, 0.0f, 1.0f};
  Math::Color EndColor{0.0f, 0.0f, 0.0f, 1.0f};
};

// The size particles start with.
class ParticleAttribute_InitialSize : public ParticleAttributeOf<ParticleAttribute_InitialSize>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "InitialSize"; }

  Math::Vector2D Size{0.0f, 0.0f};
};

// A size blended from the begin to the end size over each particle's life.
class ParticleAttribute_SizeOverLife : public ParticleAttributeOf<ParticleAttribute_SizeOverLife>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "SizeOverLife"; }

  Math::Vector2D BeginSize{0.0f, 0.0f};
  Math::Vector2D EndSize{0.0f, 0.0f};
};

// A size over life whose begin and end sizes themselves move from their
// start to their final values over totalTime seconds of the emitter.
class ParticleAttribute_ChangingSizeOverLife
  : public ParticleAttributeOf<ParticleAttribute_ChangingSizeOverLife>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "ChangingSizeOverLife"; }

  Math::Vector2D StartBeginSize{0.0f, 0.0f};
  Math::Vector2D StartEndSize{0.0f, 0.0f};
  Math::Vector2D FinalBeginSize{0.0f, 0.0f};
  Math::Vector2D FinalEndSize{0.0f, 0.0f};
  float totalTime = 0.0f;
};

// A swirl about the emitter's vertical axis.
class ParticleAttribute_Vortex : public ParticleAttributeOf<ParticleAttribute_Vortex>
{
public:
  void Attach(GpuParticleEmitter* emitter) override;
  void BindConstants(Graphics::ShaderProgram& program) const override;
  std::string ShortName() const override { return "Vortex"; }

  float Strength = 0.0f;
};

// A start colour drawn per particle from weighted colours (on the CPU; no
// template).
class ParticleAttribute_RandomColor : public ParticleAttributeOf<ParticleAttribute_RandomColor>
{
public:
  void OnSpawn(ParticleRecord& particle) const override;
  std::string ShortName() const override { return "RandomColor"; }
  // The index of the colour for a draw r in [0, sum of the weights).
  size_t PickIndex(float r) const;

  std::vector<Math::Color> m_Colors;
  std::vector<float> m_ColorWeights;
};
