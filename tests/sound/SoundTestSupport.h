#pragma once
#include "engine/Space.h"
#include "sound/SoundSpace.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SoundTest
{
// Writes a mono 32-bit float WAV file of the samples at 48000 Hz.
void WriteWave(const std::string& path, const std::vector<float>& samples);
using TestSupport::ReadFile;

// The sound system on the fixture banks of Data/ (beside the tests), mixed
// offline, with a "Level" and a "Menu" space that have their SoundSpace.
// The sound files are written into a copy of the fixture: constant levels
// (Half 0.5, Quarter 0.25 and Tenth 0.1 for a second, Blip 0.5 for six frames)
// and a ramp from 0 to 1 over a second (Ramp).
class SoundFixture : public ::testing::Test
{
protected:
  // A frame time that floats hold exactly: 750 samples at the mixing rate,
  // 64 frames a second.
  static constexpr float kFrame = 1.0f / 64.0f;
  static constexpr std::size_t kFrameSamples = 750;

  void SetUp() override;
  void TearDown() override;

  // One frame as the program runs it: the sound system (mixes dt, moves the
  // states on), then the spaces.  Returns the left channel of the mix.
  std::vector<float> Frame(float dt = kFrame);
  // `count` frames; the left channel of all of them.
  std::vector<float> Frames(int count);

  SoundSpace& Level() { return *m_Level->GetSystem<SoundSpace>(); }
  SoundSpace& Menu() { return *m_Menu->GetSystem<SoundSpace>(); }
  Engine::Space& LevelSpace() { return *m_Level; }
  Engine::Space& MenuSpace() { return *m_Menu; }
  const std::string& Folder() const { return m_Folder; }
  // Called by SetUp before the system initialises.
  virtual void PrepareData() {}

  std::unique_ptr<Engine::Space> m_Level;
  std::unique_ptr<Engine::Space> m_Menu;
  const TestSupport::TemporaryFolder m_Scratch{"eh-sound"};
  const std::string m_Folder{m_Scratch.Path()};
  std::string m_OldDataDirectory;
};

// The left channel of every sample equals `value` (within a rounding step).
::testing::AssertionResult AllNear(const std::vector<float>& samples, float value);
}
