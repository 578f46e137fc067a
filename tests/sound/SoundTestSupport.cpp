/*
 * Builds a sound system over a scratch copy of the test data, steps it by hand and hands back the
 * samples it mixed. SetUp lays out the files first, then points process-wide state (environment
 * variable, data directory, singletons) at them, then creates the two spaces; TearDown takes these
 * down again for the next test. Frame drives one update of everything and cuts the new samples out
 * of the growing mix, and AllNear judges them.
 */
#include "SoundTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/GameStateManager.h"
#include "engine/Settings.h"
#include "platform/Audio.h"
#include "sound/SoundSystem.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace SoundTest
{
namespace fs = std::filesystem;

void WriteWave(const std::string& path, const std::vector<float>& samples)
{
  // libsndfile needs rate, channels and format filled in before it opens a file for writing. With
  // one channel a frame is one sample, so the vector's size is the frame count.
  SF_INFO info{};
  info.samplerate = Platform::Audio::System::kMixRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path;
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

::testing::AssertionResult AllNear(const std::vector<float>& samples, float value)
{
  // The first sample off by more than 0.00001 ends the check and is named in the message; an empty
  // vector succeeds.
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::fabs(samples[i] - value) > 1e-5f)
      return ::testing::AssertionFailure()
             << "sample " << i << " is " << samples[i] << ", not " << value;
  return ::testing::AssertionSuccess();
}

void SoundFixture::SetUp()
{
  // The program computes the application-data folder once per process.
  TestSupport::ProcessDataHome("eh-sound-home");
  fs::copy(std::string(EMBERHOLLOW_TEST_DIR) + "/Data", m_Folder + "/Data",
           fs::copy_options::recursive);
  const std::string sounds = m_Folder + "/Data/Banks/";
  const int second = Platform::Audio::System::kMixRate;
  WriteWave(sounds + "Half.wav", std::vector<float>(second, 0.5f));
  WriteWave(sounds + "Quarter.wav", std::vector<float>(second, 0.25f));
  WriteWave(sounds + "Tenth.wav", std::vector<float>(second, 0.1f));
  // Six frames of 750 samples are 4500 samples, so this sound ends exactly on a frame boundary.
  WriteWave(sounds + "Blip.wav", std::vector<float>(kFrameSamples * 6, 0.5f));
  std::vector<float> ramp(second);
  for (int i = 0; i < second; ++i)
    ramp[i] = static_cast<float>(i) / static_cast<float>(second);
  WriteWave(sounds + "Ramp.wav", ramp);
  // Runs when the waves exist but nothing has been initialised, so an override can still add or
  // replace files in the scratch copy.
  PrepareData();

  setenv("EMBERHOLLOW_AUDIO_RENDER", (m_Folder + "/mix.wav").c_str(), 1);
  // The directory is shared by the whole process, so the old one is kept for TearDown to put back.
  m_OldDataDirectory = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(m_Folder + "/Data/");
  GameLog::Get().Open(m_Folder + "/GameLog.log");
  GameStateManager::Destroy();

  // A fresh sound system with fresh settings around it.
  Settings::Destroy();
  SoundSystem::Destroy();
  SoundSystem::Get().Initialize();

  m_Level = std::make_unique<Engine::Space>(0);
  m_Menu = std::make_unique<Engine::Space>(2);
  for (Engine::Space* space : {m_Level.get(), m_Menu.get()})
  {
    // The system is registered under its type before InitializeSystems runs; Level() and Menu()
    // dereference what GetSystem finds for that type.
    space->AddSystem(std::make_unique<SoundSpace>(), &Meta::TypeOf<SoundSpace>());
    space->InitializeSystems();
  }
}

void SoundFixture::TearDown()
{
  // The spaces' instances go before the library that holds them.
  m_Level.reset();
  m_Menu.reset();
  SoundSystem::Destroy();
  Settings::Destroy();
  GameStateManager::Destroy();
  unsetenv("EMBERHOLLOW_AUDIO_RENDER");
  Util::File::SetDataDirectory(m_OldDataDirectory);
}

std::vector<float> SoundFixture::Frame(float dt)
{
  // A reference, not a copy: the update below appends to this same vector, and `before` marks
  // where the new samples begin.
  const std::vector<float>& mix = SoundSystem::Get().GetAudio()->GetRendered();
  const std::size_t before = mix.size();
  SoundSystem::Get().Update(dt);
  m_Level->Update(dt);
  m_Menu->Update(dt);
  std::vector<float> left;
  // Left and right alternate, so every second value is taken. A default frame adds 1500 values and
  // yields 750.
  for (std::size_t i = before; i + 1 < mix.size(); i += 2)
    left.push_back(mix[i]);
  return left;
}

std::vector<float> SoundFixture::Frames(int count)
{
  std::vector<float> all;
  for (int i = 0; i < count; ++i)
  {
    const std::vector<float> frame = Frame();
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}
}
