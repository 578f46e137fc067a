#pragma once
#include "particles/ParticleSpawner.h"

#include <string>

// Spawns in a sphere (or on its surface) around the system's position, in
// directions limited to the allowed half-axes, optionally moving outwards.
class ParticleSpawner_Sphere : public ParticleSpawner, public ParticleHalfAxes
{
public:
  void Spawn() override;
  const Meta::Data* GetType() const override;
  ParticleSpawner* Clone() const override { return new ParticleSpawner_Sphere(*this); }

  float m_Radius = 0.0f;
  bool m_SurfaceOnly = false;
  bool m_SphereVelocity = false;
  Math::Vector3D m_SphereVelocityScale{1.0f, 1.0f, 1.0f};
};

// Spawns in a box of half-extents width, height and depth around the
// system's position.  The surface flag only skips the random scaling of the
// extents; the points are not limited to the surface.
class ParticleSpawner_Cube : public ParticleSpawner, public ParticleHalfAxes
{
public:
  void Spawn() override;
  const Meta::Data* GetType() const override;
  ParticleSpawner* Clone() const override { return new ParticleSpawner_Cube(*this); }

  float m_Width = 0.0f;
  float m_Height = 0.0f;
  float m_Depth = 0.0f;
  bool m_SurfaceOnly = false;
  bool m_CubeVelocity = false;
  Math::Vector3D m_CubeVelocityScale{1.0f, 1.0f, 1.0f};
};

// Spawns where a named bone of a skinned object lies in the world.  An
// object that is gone, lacks its skinned mesh, its transform or the bone,
// or a system without a graphics space, makes no particle.
class ParticleSpawner_Bone : public ParticleSpawner
{
public:
  void Spawn() override;
  const Meta::Data* GetType() const override;
  ParticleSpawner* Clone() const override { return new ParticleSpawner_Bone(*this); }

  unsigned m_ObjectId = 0;
  std::string m_BoneName;
};
