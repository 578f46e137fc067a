// The audio library on its own: instance states, the voice count, fades,
// release, pause and the choice among several files, on the offline mixer.
#include "platform/Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace Platform::Audio;

// Runs the audio library on its offline backend and checks the samples it renders and the states
// of its instances. Most tests build an event definition and a sound in memory, get an instance
// from Make, start it and then step time with Block, which mixes 750 frames and only then updates
// the states. A sample expectation therefore speaks of the block just mixed, a state expectation
// of the update after it. Freeing a released instance also waits for such an update, so the
// instance counts are read after a block.
constexpr double kBlock = 750.0 / System::kMixRate;

// The value count is doubled because frames are stored as left and right pairs. At the mixer's own
// rate and pitch 1, one frame of the sound is one mixed frame, so Constant(0.5f, 1500) lasts
// exactly two blocks and its level can be read straight from the mix.
std::shared_ptr<const Sound> Constant(float value, std::size_t frames)
{
  auto sound = std::make_shared<Sound>();
  sound->rate = System::kMixRate;
  sound->frames.assign(frames * 2, value);
  return sound;
}

// Each test gets a new fixture object and with it a new system, so the instance count and the
// rendered samples start from nothing.
class Audio : public ::testing::Test
{
protected:
  // The 32 is the voice limit that the voice test below fills with one loop and 31 one-shots.
  void SetUp() override { m_System.Initialize(32, 0); }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // The test does not delete the instance: after Release an update frees it once it has stopped,
  // and the pointer must not be used from then on.
  EventInstance* Make(EventDescription& description)
  {
    EventInstance* instance = nullptr;
    EXPECT_EQ(description.CreateInstance(&instance), Result::Ok);
    return instance;
  }
  PlaybackState State(const EventInstance* instance)
  {
    // Starts as Playing so that a check for Stopped passes only if the call really wrote the
    // state.
    PlaybackState state = Playing;
    instance->GetPlaybackState(&state);
    return state;
  }
  // One block mixed, then the states moved on; the left channel of the block.
  std::vector<float> Block()
  {
    // The rendered buffer keeps growing over the whole test, so its old size marks where this
    // block begins.
    const std::size_t before = m_System.GetRendered().size();
    m_System.Render(kBlock);
    m_System.Update();
    std::vector<float> left;
    // Samples alternate left and right; a step of 2 from an even start picks the left ones, 750
    // per block.
    for (std::size_t i = before; i < m_System.GetRendered().size(); i += 2)
      left.push_back(m_System.GetRendered()[i]);
    return left;
  }

  System m_System{Backend::Offline};
};

// The sound lasts two blocks. Start alone gives Starting; the update after the first block makes
// it Playing, and the update after the second, which used up the last frame, makes it Stopped.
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
  // The block is needed for its update: Release only marks the instance, and the count falls when
  // the update finds it stopped.
  Block();
  EXPECT_EQ(m_System.GetInstanceCount(), 0u);
}

TEST_F(Audio, ThirtyTwoVoicesSoundAndANewEffectTakesTheVoiceOfTheOldestOneShot)
{
  EventDefinition definition;
  definition.path = "event:/Quiet";
  EventDescription quiet(m_System, definition, {Constant(0.01f, 1500)});
  definition.path = "event:/Loud";
  EventDescription loud(m_System, definition, {Constant(0.1f, 1500)});
  definition.path = "event:/Drone";
  // Set only after the quiet and loud descriptions are built, so that those two stay one-shots.
  definition.loop = true;
  EventDescription drone(m_System, definition, {Constant(0.001f, 100)});

  // A loop first, then 31 one-shots: every voice sounds.
  Make(drone)->Start();
  std::vector<EventInstance*> shots;
  for (int i = 0; i < 31; ++i)
  {
    shots.push_back(Make(quiet));
    shots.back()->Start();
  }
  // 0.001 from the loop plus 31 times 0.01 gives 0.311, which is reached only if all 32 voices are
  // mixed.
  EXPECT_NEAR(Block().front(), 0.311f, 1e-5f);
  // The 33rd sound is heard: the first one-shot gave up its voice, the loop
  // kept its own.
  Make(loud)->Start();
  // The sum is 0.401. It would stay at 0.311 if the new sound were refused, and be 0.41 if the
  // loop had lost its voice instead of a one-shot.
  EXPECT_NEAR(Block().front(), 0.001f + 30 * 0.01f + 0.1f, 1e-5f);
  EXPECT_EQ(State(shots.front()), Stopped);
  EXPECT_EQ(State(shots.back()), Stopped) << "the others reached their end";
}

// Covers two ways in for bad numbers: the setters, which refuse them and keep the old value, and
// the definition, whose values reach the mixer without a setter.
TEST_F(Audio, ValuesThatAreNotNumbersAreRefusedAndTheMixStaysFinite)
{
  const float nan = std::nanf("");
  const float infinity = HUGE_VALF;
  EventDefinition definition;
  definition.path = "event:/Odd";
  // The values are the name, the lowest and highest value, the start value and what the parameter
  // drives.
  definition.parameters.push_back({"Level", 0.0f, 2.0f, 1.0f, ParameterDrive::Volume});
  definition.parameters.push_back({"Pitch", -1.0f, 2.0f, 1.0f, ParameterDrive::Pitch});
  EventDescription description(m_System, definition, {Constant(0.25f, 1500)});
  EventInstance* instance = Make(description);
  instance->Start();
  ParameterInstance* level = nullptr;
  ParameterInstance* pitch = nullptr;
  instance->GetParameter("Level", &level);
  instance->GetParameter("Pitch", &pitch);
  for (float bad : {nan, infinity, -infinity})
  {
    EXPECT_EQ(instance->SetVolume(bad), Result::InvalidParam);
    EXPECT_EQ(level->SetValue(bad), Result::InvalidParam);
    EXPECT_EQ(pitch->SetValue(bad), Result::InvalidParam);
  }
  float value = 0.0f;
  instance->GetVolume(&value);
  EXPECT_EQ(value, 1.0f);
  level->GetValue(&value);
  EXPECT_EQ(value, 1.0f);
  // Volume, level and pitch all still stand at 1, so the sound's own 0.25 comes out unchanged.
  EXPECT_NEAR(Block().front(), 0.25f, 1e-6f);

  // Values that come in through the bank's description are guarded in the
  // mixer: the gain is silence, the step the lowest pitch.
  EventDefinition broken;
  broken.path = "event:/Broken";
  broken.volume = nan;
  broken.pitch = nan;
  EventDescription odd(m_System, broken, {Constant(0.5f, 75)});
  // Ends and releases the first instance so that the next update frees it and the counts below
  // speak of the other one alone.
  instance->Stop(Immediate);
  instance->Release();
  EventInstance* other = Make(odd);
  other->Start();
  // Release does not cut a playing one-shot short. At a sixteenth of the pitch 75 frames take
  // 1200, so it is still there after one block (750) and gone after the second (1500).
  other->Release();
  Block();
  EXPECT_EQ(m_System.GetInstanceCount(), 1u) << "75 frames at a sixteenth of the pitch";
  Block();
  EXPECT_EQ(m_System.GetInstanceCount(), 0u) << "the released one-shot ended and is freed";
  for (float sample : m_System.GetRendered())
    ASSERT_TRUE(std::isfinite(sample));
}

// The parameter's range reaches down to -4, so 0 and -4 are accepted as they are and it is the
// mixer that has to keep the sound moving forward.
TEST_F(Audio, APitchOfZeroOrBelowStillEndsAOneShot)
{
  EventDefinition definition;
  definition.path = "event:/Slow";
  definition.parameters.push_back({"Pitch", -4.0f, 2.0f, 1.0f, ParameterDrive::Pitch});
  EventDescription description(m_System, definition, {Constant(0.5f, 150)});
  for (float pitch : {0.0f, -4.0f})
  {
    EventInstance* instance = Make(description);
    ParameterInstance* parameter = nullptr;
    instance->GetParameter("Pitch", &parameter);
    parameter->SetValue(pitch);
    instance->Start();
    instance->Release();
    // 150 frames at the lowest pitch (a sixteenth) take 2400 frames.
    for (int i = 0; i < 6 && m_System.GetInstanceCount() != 0; ++i)
      Block();
    // 2400 frames are 3.2 blocks, so the fourth block ends the sound. The limit of six blocks
    // keeps the test from looping forever if the instance never ends.
    EXPECT_EQ(m_System.GetInstanceCount(), 0u) << pitch;
  }
}

// A paused instance does not move through its sound, so a fade that waited for it would never
// finish. Each round allows just one block after the stop; instances that hung on would add up to
// a count of three.
TEST_F(Audio, StoppingAPausedInstanceWithAFadeEndsItAndReleaseFreesIt)
{
  EventDefinition definition;
  definition.path = "event:/Hum";
  definition.loop = true;
  definition.fadeOut = 0.5f;
  EventDescription description(m_System, definition, {Constant(0.3f, 100)});
  for (int round = 0; round < 3; ++round)
  {
    EventInstance* instance = Make(description);
    instance->Start();
    Block();
    instance->SetPaused(true);
    instance->Stop(AllowFadeOut);
    instance->Release();
    Block();
  }
  EXPECT_EQ(m_System.GetInstanceCount(), 0u);
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);
}

// With 32 voices playing the same sine in step, the plain sum could reach 32 times 0.9, or 28.8,
// so only a limiter can keep the mix within 1.
TEST_F(Audio, AHundredEffectsAtOnceStayWithinFullScale)
{
  EventDefinition definition;
  definition.path = "event:/Boom";
  auto boom = std::make_shared<Sound>();
  boom->rate = System::kMixRate;
  for (int i = 0; i < System::kMixRate / 2; ++i)
  {
    const float sample = 0.9f * std::sin(static_cast<float>(i) * 0.05f);
    // The right channel mirrors the left, so peaks of both signs are tested at the same time.
    boom->frames.insert(boom->frames.end(), {sample, -sample});
  }
  EventDescription description(m_System, definition, {boom});
  for (int i = 0; i < 100; ++i)
    Make(description)->Start();
  // Two seconds cover the half-second sound and leave silence after it. No update runs during
  // this, so the one below is what moves the finished instances on.
  m_System.Render(2.0);
  std::size_t beyond = 0;
  float peak = 0.0f;
  for (float sample : m_System.GetRendered())
  {
    beyond += std::fabs(sample) > 1.0f ? 1 : 0;
    peak = std::max(peak, std::fabs(sample));
  }
  EXPECT_EQ(beyond, 0u);
  EXPECT_GT(peak, 0.9f) << "the limiter lowers the peaks, it does not mute them";
  // After the loud part, a quiet sound comes back at its own level.
  m_System.Update();
  EventDefinition quiet;
  quiet.path = "event:/Quiet";
  EventDescription soft(m_System, quiet, {Constant(0.2f, 48000)});
  Make(soft)->Start();
  m_System.Render(0.5);
  // This is the last sample, half a second into the soft sound; a gain still lowered by the loud
  // part would show here as less than 0.2.
  EXPECT_NEAR(m_System.GetRendered().back(), 0.2f, 1e-3f);
}

TEST_F(Audio, AnEventWithAFileThatCannotBeDecodedIsLeftOutAndTheOthersLoad)
{
  const std::string folder = ::testing::TempDir();
  const std::string bad = folder + "/eh-audio-not-a-sound.wav";
  FILE* file = std::fopen(bad.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("not a sound", file);
  std::fclose(file);
  std::vector<EventDefinition> events(3);
  events[0].path = "event:/Missing";
  events[0].files = {folder + "/eh-audio-no-such-file.wav"};
  // An event without files is not an error: it is the one event counted below, while the other two
  // are listed as skipped.
  events[1].path = "event:/Empty";
  events[2].path = "event:/Bad";
  events[2].files = {bad};
  Bank* bank = nullptr;
  // The load reports Ok although two events are left out; what was left out is read from the
  // skipped list, which follows the order of the events.
  ASSERT_EQ(m_System.LoadBank("Test.bank", events, &bank), Result::Ok);
  ASSERT_NE(bank, nullptr);
  int count = 0;
  bank->GetEventCount(&count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(bank->GetSkipped().size(), 2u);
  EXPECT_EQ(bank->GetSkipped()[0].event, "event:/Missing");
  EXPECT_EQ(bank->GetSkipped()[0].file, events[0].files[0]);
  EXPECT_EQ(bank->GetSkipped()[1].file, bad);
  std::remove(bad.c_str());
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
  // The fade is linear over 750 frames, so at frame 375 half of 0.4 is left.
  EXPECT_NEAR(fade[375], 0.2f, 1e-3f);
  EXPECT_GT(fade[374], fade[375]);
  // The fade ends with the block, and the update in that same block already frees the released
  // instance.
  EXPECT_EQ(m_System.GetInstanceCount(), 0u);
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);

  // Immediate ends at once, fade or not.
  EventInstance* other = Make(description);
  other->Start();
  other->Stop(Immediate);
  EXPECT_NEAR(Block().front(), 0.0f, 1e-6f);
  // This instance was not released, so its state may still be asked after it stopped.
  EXPECT_EQ(State(other), Stopped);
}

// The ramp's value at frame i is i / 3000, so a sample tells the place in the sound: 0.25 after
// the pause means frame 750, and 0 after the second Start means the beginning.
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
    // Levels 0.1, 0.2 and 0.3 become the whole numbers 1, 2 and 3, free of rounding noise. If the
    // three files are equally likely, the chance that 60 starts miss one is below one in a
    // billion.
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
  // The buffer holds seven characters and the closing zero, so the path is cut after "event:/".
  // The count returned is the 8 bytes written, not the length of the full path.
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
  // The sound's 0.25 times the volume 0.5 times the level 2 is 0.25 again; with the level at 0.5
  // the product is 0.0625, so volume and parameter multiply.
  EXPECT_NEAR(Block().front(), 0.25f, 1e-6f);
  parameter->SetValue(0.5f);
  EXPECT_NEAR(Block().front(), 0.0625f, 1e-6f);
}
}
