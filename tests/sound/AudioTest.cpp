// The audio library on its own: instance states, the voice count, fades,
// release, pause and the choice among several files, on the offline mixer.
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
using namespace Platform::Audio;

constexpr double kBlock = 750.0 / System::kMixRate;

std::shared_ptr<const Sound> Constant(float value, std::size_t frames)
{
  auto sound = std::make_shared<Sound>();
  sound->rate = System::kMixRate;
  sound->frames.assign(frames * 2, value);
  return sound;
}

class Audio : public ::testing::Test
{
protected:
  void SetUp() override { m_System.Initialize(32, 0); }

  EventInstance* Make(EventDescription& description)
  {
    EventInstance* instance = nullptr;
    EXPECT_EQ(description.CreateInstance(&instance), Result::Ok);
    return instance;
  }
  PlaybackState State(const EventInstance* instance)
  {
    PlaybackState state = Playing;
    instance->GetPlaybackState(&state);
    return state;
  }
  // One block mixed, then the states moved on; the left channel of the block.
  std::vector<float> Block()
  {
    const std::size_t before = m_System.GetRendered().size();
    m_System.Render(kBlock);
    m_System.Update();
    std::vector<float> left;
    for (std::size_t i = before; i < m_System.GetRendered().size(); i += 2)
      left.push_back(m_System.GetRendered()[i]);
    return left;
  }

  System m_System{Backend::Offline};
};

TEST_F(Audio, AnInstanceMovesFromStoppedThroughPlayingToStopped)
{
  EventDefinition definition;
  definition.path = "event:/Two";
  EventDescription description(m_System, definition, {Constant(0.5f, 1500)});
  EventInstance* instance = Make(description);
  EXPECT_EQ(State(instance), Stopped);
  EXPECT_FLOAT_EQ(Block().front(), 0.0f) << "a new instance is not started";
  instance->Start();
  EXPECT_EQ(State(instance), Starting);
  EXPECT_FLOAT_EQ(Block().back(), 0.5f);
  EXPECT_EQ(State(instance), Playing);
  EXPECT_FLOAT_EQ(Block().back(), 0.5f);
  EXPECT_EQ(State(instance), Stopped) << "two blocks long: stopped by the update after its end";
  EXPECT_FLOAT_EQ(Block().front(), 0.0f);

  // Released: freed by the update once it is stopped.
  instance->Release();
  Block();
  EXPECT_EQ(m_System.GetInstanceCount(), 0u);
}

TEST_F(Audio, ThirtyTwoVoicesSoundAndTheOthersPlayOnSilently)
{
  EventDefinition definition;
  definition.path = "event:/Quiet";
  EventDescription description(m_System, definition, {Constant(0.01f, 1500)});
  for (int i = 0; i < 33; ++i)
    Make(description)->Start();
  EXPECT_NEAR(Block().front(), 0.32f, 1e-5f);
  // All of them, the silent one too, end together.
  Block();
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);
}

TEST_F(Audio, StopFadesOutAndReleasedInstancesAreFreedAfterTheFade)
{
  EventDefinition definition;
  definition.path = "event:/Fade";
  definition.loop = true;
  definition.fadeOut = 750.0f / System::kMixRate; // one block
  EventDescription description(m_System, definition, {Constant(0.4f, 100)});
  EventInstance* instance = Make(description);
  instance->Start();
  Block();
  instance->Stop(AllowFadeOut);
  instance->Release();
  EXPECT_EQ(State(instance), Stopping);
  const std::vector<float> fade = Block();
  EXPECT_NEAR(fade.front(), 0.4f, 1e-6f);
  EXPECT_NEAR(fade[375], 0.2f, 1e-3f);
  EXPECT_GT(fade[374], fade[375]);
  EXPECT_EQ(m_System.GetInstanceCount(), 0u);
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);

  // Immediate ends at once, fade or not.
  EventInstance* other = Make(description);
  other->Start();
  other->Stop(Immediate);
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);
  EXPECT_EQ(State(other), Stopped);
}

TEST_F(Audio, APausedInstanceHoldsItsPlaceAndStartRestarts)
{
  EventDefinition definition;
  definition.path = "event:/Ramp";
  auto ramp = std::make_shared<Sound>();
  ramp->rate = System::kMixRate;
  for (int i = 0; i < 3000; ++i)
    ramp->frames.insert(ramp->frames.end(), 2, static_cast<float>(i) / 3000.0f);
  EventDescription description(m_System, definition, {ramp});
  EventInstance* instance = Make(description);
  instance->Start();
  Block();
  instance->SetPaused(true);
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);
  instance->SetPaused(false);
  EXPECT_NEAR(Block().front(), 750.0f / 3000.0f, 1e-5f);
  instance->Start();
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);
}

TEST_F(Audio, SeveralFilesAreChosenAtRandomPerStart)
{
  EventDefinition definition;
  definition.path = "event:/Choice";
  EventDescription description(m_System, definition,
                               {Constant(0.1f, 750), Constant(0.2f, 750), Constant(0.3f, 750)});
  EventInstance* instance = Make(description);
  std::set<int> heard;
  for (int i = 0; i < 60; ++i)
  {
    instance->Start();
    heard.insert(static_cast<int>(std::lround(Block().front() * 10.0f)));
  }
  EXPECT_EQ(heard, (std::set<int>{1, 2, 3}));
}

TEST_F(Audio, PathsAndParametersAsTheCallerReadsThem)
{
  EventDefinition definition;
  definition.path = "event:/A/Long/Name";
  definition.parameters.push_back({"Level", 0.0f, 2.0f, 5.0f, ParameterDrive::Volume});
  EventDescription description(m_System, definition, {Constant(0.25f, 7500)});
  char buffer[8];
  int retrieved = 0;
  description.GetPath(buffer, sizeof buffer, &retrieved);
  EXPECT_STREQ(buffer, "event:/");
  EXPECT_EQ(retrieved, 8);

  EventInstance* instance = Make(description);
  ParameterInstance* parameter = nullptr;
  EXPECT_EQ(instance->GetParameter("Nothing", &parameter), Result::NotFound);
  EXPECT_EQ(parameter, nullptr);
  ASSERT_EQ(instance->GetParameter("Level", &parameter), Result::Ok);
  float value = -1.0f;
  parameter->GetValue(&value);
  EXPECT_FLOAT_EQ(value, 2.0f) << "the default is kept in the range";
  instance->Start();
  instance->SetVolume(0.5f);
  EXPECT_NEAR(Block().front(), 0.25f, 1e-6f);
  parameter->SetValue(0.5f);
  EXPECT_NEAR(Block().front(), 0.0625f, 1e-6f);
}
}
