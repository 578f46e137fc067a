#pragma once
// Shared pieces of the particle tests: a scratch folder, particle systems
// read from text, and an emitter that records what its spawner hands it.
#include "graphics/ParticleSystem.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ParticleTest
{
// A folder of its own per test, removed afterwards.
class ScratchFolder : public ::testing::Test
{
protected:
  std::string Folder() const { return m_Folder.Slash(); }
  void Write(const std::string& relative, const std::string& text) const
  {
    m_Folder.Write(relative, text);
  }
  // An archetype read from the text.
  std::unique_ptr<ParticleSystem> Read(const std::string& text) const;

private:
  TestSupport::TemporaryFolder m_Folder{"eh-particles"};
};

// Records every particle it is handed.
class RecordingEmitter : public ParticleEmitter
{
public:
  struct Particle
  {
    Math::Point3D position;
    Math::Vector3D velocity;
    float life;
  };
  void SpawnParticle(const Math::Point3D& position, const Math::Vector3D& velocity,
                     const Math::Point2D&, const Math::Color&, float life) override
  {
    particles.push_back({position, velocity, life});
  }
  std::vector<Particle> particles;
};
}
