// Playing music and effects in the spaces, checked on the offline mix: ids,
// limits, volumes and mutes, looping music, restarts, object-bound effects,
// removals and parameters.
#include "SoundTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Manager.h"
#include "engine/WindowEvents.h"
#include "platform/Audio.h"
#include "sound/SoundInstance.h"
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
using SoundTest::AllNear;

class SoundSpaces : public SoundTest::SoundFixture
{
protected:
  float VolumeOf(const SoundInstance& instance)
  {
    float volume = -1.0f;
    instance.GetEventInstance()->GetVolume(&volume);
    return volume;
  }
};

TEST_F(SoundSpaces, IdsStartAtOneAndMusicAndEffectsShareThem)
{
  Level().PlayMusic("Theme", false);
  EXPECT_EQ(Level().GetMusicTracks().begin()->first, 1u);
  EXPECT_EQ(Level().PlayEffect("Hit"), 2u);
  EXPECT_EQ(Level().PlayEffect("Hit"), 3u);
  // Another space counts for itself.
  EXPECT_EQ(Menu().PlayEffect("Hit"), 1u);
  // A refused effect takes no id.
  EXPECT_EQ(Level().PlayEffect("Nothing"), 0u);
  EXPECT_EQ(Level().PlayEffect("Hit"), 4u);
  // StopEffect of a music track's id does nothing.
  Level().StopEffect(1);
  Frame();
  EXPECT_EQ(Level().GetMusicTracks().count(1), 1u);
}

TEST_F(SoundSpaces, TheLimitRefusesTheThirdUntilOneHasEnded)
{
  SoundInstance::AddMaxSoundLimit("Blip", 2);
  const unsigned first = Level().PlayEffect("Blip");
  EXPECT_NE(first, 0u);
  Frames(3); // half of the six frames
  EXPECT_NE(Level().PlayEffect("Blip"), 0u);
  EXPECT_EQ(Level().PlayEffect("Blip"), 0u);
  // The first ends with the sixth frame; the update that sees it removes it.
  Frames(2);
  EXPECT_EQ(Level().PlayEffect("Blip"), 0u);
  Frame();
  EXPECT_EQ(Level().GetEffects().count(first), 0u);
  EXPECT_NE(Menu().PlayEffect("Blip"), 0u);
  EXPECT_EQ(Level().PlayEffect("Blip"), 0u) << "the limit counts over all spaces";
  // Names without an entry are never refused for count; a maximum of 0 refuses all.
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(Level().PlayEffect("Hit"), 0u);
  SoundInstance::AddMaxSoundLimit("Both", 0);
  EXPECT_EQ(Level().PlayEffect("Both"), 0u);
}

TEST_F(SoundSpaces, EffectsAreRefusedAtVolumeZeroOrMuted)
{
  const struct
  {
    float volume;
    bool mute;
    bool plays;
  } cases[] = {
    {0.0f, false, false}, {0.6f, true, false}, {0.001f, false, true}, {0.6f, false, true}};
  for (const auto& c : cases)
  {
    Level().SetEffectsVolume(c.volume);
    Level().SetEffectsMute(c.mute);
    const unsigned id = Level().PlayEffect("Hit");
    EXPECT_EQ(id != 0, c.plays) << c.volume << " " << c.mute;
    EXPECT_EQ(Level().GetEffects().count(id), c.plays ? 1u : 0u);
  }
  // Music is never refused: a muted track plays at level 0.
  Level().SetMusicMute(true);
  Level().PlayMusic("Theme", false);
  ASSERT_EQ(Level().GetMusicTracks().size(), 1u);
  EXPECT_EQ(VolumeOf(*Level().GetMusicTracks().begin()->second), 0.0f);
}

TEST_F(SoundSpaces, EffectsMuteSilencesEveryEffectWhileItAdvances)
{
  Level().PlayMusic("Theme", false); // 0.25 at 0.4
  Level().PlayEffect("Hit");         // 0.25 at 0.6, one second long
  Menu().PlayEffect("Hit");
  EXPECT_TRUE(AllNear(Frames(10), 0.1f + 0.15f + 0.15f));

  Menu().SetEffectsMute(true);
  EXPECT_TRUE(AllNear(Frames(20), 0.1f));
  for (SoundSpace* space : {&Level(), &Menu()})
    for (const auto& [id, effect] : space->GetEffects())
      EXPECT_EQ(VolumeOf(*effect), 0.0f);

  Level().SetEffectsMute(false);
  for (SoundSpace* space : {&Level(), &Menu()})
    for (const auto& [id, effect] : space->GetEffects())
      EXPECT_FLOAT_EQ(VolumeOf(*effect), 0.6f);
  EXPECT_TRUE(AllNear(Frames(34), 0.4f));
  // The effects kept playing while muted: they end one second (64 frames)
  // after their start.
  EXPECT_TRUE(AllNear(Frames(5), 0.1f));
  EXPECT_TRUE(Level().GetEffects().empty());

  // Changing one kind's volume leaves the other kind alone.
  Level().PlayEffect("Hit");
  Level().SetMusicVolume(0.8f);
  EXPECT_FLOAT_EQ(VolumeOf(*Level().GetEffects().begin()->second), 0.6f);
  EXPECT_FLOAT_EQ(VolumeOf(*Level().GetMusicTracks().begin()->second), 0.8f);
}

TEST_F(SoundSpaces, AShortMusicTrackSoundsAgainAfterTheNextUpdate)
{
  Level().PlayMusic("Short", false); // six frames of 0.5, not looping
  const unsigned id = Level().GetMusicTracks().begin()->first;
  // Seven frames without a gap: the track ended with the sixth and the
  // space started it again in that same frame.
  EXPECT_TRUE(AllNear(Frames(7), 0.5f * 0.4f));
  EXPECT_EQ(Level().GetMusicTracks().size(), 1u);
  EXPECT_EQ(Level().GetMusicTracks().begin()->first, id);
}

TEST_F(SoundSpaces, PlayMusicTwiceKeepsOneTrackAndRestartStartsOver)
{
  Level().PlayMusic("Ramp", false);
  Frames(32); // half a second into the ramp
  Level().PlayMusic("Ramp", false);
  EXPECT_EQ(Level().GetMusicTracks().size(), 1u);
  EXPECT_NEAR(Frame().front(), 0.5f * 0.4f, 1e-4f);

  Level().PlayMusic("Ramp", true);
  EXPECT_EQ(Level().GetMusicTracks().size(), 1u);
  EXPECT_NEAR(Frame().front(), 0.0f, 1e-6f);

  Level().RemoveLoopingTrack("Nothing");
  EXPECT_EQ(Level().GetMusicTracks().size(), 1u);
  Level().RemoveLoopingTrack("Ramp");
  EXPECT_TRUE(Level().GetMusicTracks().empty());
  EXPECT_TRUE(AllNear(Frame(), 0.0f));
}

TEST_F(SoundSpaces, AnAttachedEffectFadesOutOnceItsObjectIsGone)
{
  GameObject* object = LevelSpace().AddObject(std::make_unique<GameObject>(), true);
  const unsigned objectId = object->GetId();
  const unsigned id = Level().PlayEffect("Hum", objectId); // looping 0.5, fade-out 0.1 s
  ASSERT_NE(id, 0u);
  const unsigned free = Level().PlayEffect("Hit");
  EXPECT_TRUE(AllNear(Frames(3), 0.3f + 0.15f));

  LevelSpace().DestroyObject(object);
  Frame(); // the space deletes the object at the end of its update
  EXPECT_EQ(LevelSpace().GetGameObject(objectId), nullptr);
  EXPECT_EQ(Level().GetEffects().count(id), 1u);
  Frame(); // the sound space's next update stops the effect
  EXPECT_EQ(Level().GetEffects().count(id), 0u);
  EXPECT_EQ(Level().GetEffects().count(free), 1u);

  // The fade: from 0.3 down to 0 over 0.1 s (4800 samples), on top of the
  // free effect.
  const std::vector<float> fade = Frames(12);
  EXPECT_NEAR(fade.front(), 0.15f + 0.3f, 1e-3f);
  EXPECT_NEAR(fade[2400], 0.15f + 0.15f, 1e-3f);
  EXPECT_TRUE(std::is_sorted(fade.begin(), fade.begin() + 4800, std::greater<float>()));
  EXPECT_TRUE(AllNear(std::vector<float>(fade.begin() + 4810, fade.end()), 0.15f));
  EXPECT_EQ(SoundSystem::Get().GetAudio()->GetInstanceCount(), 1u) << "the faded instance is freed";
}

TEST_F(SoundSpaces, StopEffectThenRemoveAllInOneFrameDeletesOnce)
{
  const unsigned id = Level().PlayEffect("Hum");
  Level().PlayEffect("Hit");
  Level().StopEffect(id);
  Level().StopEffect(id);
  Level().RemoveAllSoundEffectInstances();
  EXPECT_TRUE(Level().GetEffects().empty());
  Frames(20);
  EXPECT_TRUE(Level().GetEffects().empty());
  // A stopped effect is gone after the next update; stopping it again does nothing.
  const unsigned other = Level().PlayEffect("Hit");
  Level().StopEffect(other);
  Frame();
  EXPECT_EQ(Level().GetEffects().count(other), 0u);
  Level().StopEffect(other);
  Frame();
}

TEST_F(SoundSpaces, ParametersOfTracksAndEffects)
{
  Level().PlayMusic("Theme", false);
  EXPECT_FLOAT_EQ(Level().GetMusicInstanceParameter("Theme", "Intensity"), 1.0f);
  EXPECT_FLOAT_EQ(Level().GetMusicInstanceParameter("Theme", "Mood"), 3.0f);
  EXPECT_TRUE(AllNear(Frame(), 0.1f));

  // "Intensity" drives the volume.
  Level().SetMusicInstanceParameter("Theme", "Intensity", 0.5f);
  EXPECT_FLOAT_EQ(Level().GetMusicInstanceParameter("Theme", "Intensity"), 0.5f);
  EXPECT_TRUE(AllNear(Frame(), 0.05f));
  // Values stay in the parameter's range; "Mood" drives nothing.
  Level().SetMusicInstanceParameter("Theme", "Intensity", 4.0f);
  Level().SetMusicInstanceParameter("Theme", "Mood", 7.0f);
  EXPECT_FLOAT_EQ(Level().GetMusicInstanceParameter("Theme", "Intensity"), 1.0f);
  EXPECT_FLOAT_EQ(Level().GetMusicInstanceParameter("Theme", "Mood"), 7.0f);
  EXPECT_TRUE(AllNear(Frame(), 0.1f));

  // Unknown tracks, effects and parameters read 0 and setting them does nothing.
  Level().SetMusicInstanceParameter("Theme", "Nothing", 1.0f);
  EXPECT_EQ(Level().GetMusicInstanceParameter("Theme", "Nothing"), 0.0f);
  EXPECT_EQ(Level().GetMusicInstanceParameter("Other", "Intensity"), 0.0f);
  EXPECT_EQ(Level().GetEffectParameter(99, "Pitch"), 0.0f);
  Level().SetEffectParameter(99, "Pitch", 1.5f);

  const unsigned id = Level().PlayEffect("Hum");
  EXPECT_FLOAT_EQ(Level().GetEffectParameter(id, "Pitch"), 1.0f);
  Level().SetEffectParameter(id, "Pitch", 1.5f);
  EXPECT_FLOAT_EQ(Level().GetEffectParameter(id, "Pitch"), 1.5f);
}

TEST_F(SoundSpaces, APitchParameterChangesTheSpeedOfTheSound)
{
  // At speed 2 the ramp is half-way through after a quarter of a second.
  Level().PlayMusic("Ramp", false);
  Level().SetMusicInstanceParameter("Ramp", "Speed", 2.0f);
  Frames(16);
  EXPECT_NEAR(Frame().front(), 0.5f * 0.4f, 1e-4f);
}

TEST_F(SoundSpaces, ADestroyedSoundSpaceIsNoLongerReached)
{
  auto extra = std::make_unique<Engine::Space>(1);
  extra->AddSystem(std::make_unique<SoundSpace>(), &Meta::TypeOf<SoundSpace>());
  extra->InitializeSystems();
  SoundSpace* sound = extra->GetSystem<SoundSpace>();
  sound->PlayMusic("Theme", false);
  sound->PlayEffect("Hit");
  const auto& spaces = SoundSystem::Get().GetSpaces();
  EXPECT_NE(std::find(spaces.begin(), spaces.end(), sound), spaces.end());

  extra.reset();
  EXPECT_EQ(std::find(spaces.begin(), spaces.end(), sound), spaces.end());
  EXPECT_FALSE(Engine::Manager::Get().GetEventManager().HasReceiver(sound));
  // Later changes and events reach only the living spaces (AddressSanitizer
  // would see a touch of the deleted one).
  Level().SetMusicVolume(0.7f);
  Level().SetEffectsMute(true);
  WindowFocus focus(false);
  Engine::Manager::Get().GetEventManager().SendEvent("WindowFocus", &focus);
  EXPECT_FALSE(Level().IsFocused());
  EXPECT_TRUE(AllNear(Frame(), 0.0f));
}
}
