#pragma once
// Shared pieces of the particle tests: a scratch folder, particle systems
// read from text, and an emitter that records what its spawner hands it.
#include "graphics/ParticleSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace ParticleTest
{
// A folder of its own per test, removed afterwards.
class ScratchFolder : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Folder = std::filesystem::temp_directory_path() /
               ("eh_gpu_particles_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_Folder);
    std::filesystem::create_directories(m_Folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_Folder); }

  std::string Folder() const { return m_Folder.string() + "/"; }
  void Write(const std::string& relative, const std::string& text) const
  {
    const std::filesystem::path path = m_Folder / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // An archetype read from the text.
  std::unique_ptr<ParticleSystem> Read(const std::string& text) const
  {
    Write("System.txt", text);
    auto system = std::make_unique<ParticleSystem>();
    system->SetArchetype(true);
    system->SetPath(Folder() + "System.txt");
    system->Load();
    return system;
  }

  std::filesystem::path m_Folder;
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
