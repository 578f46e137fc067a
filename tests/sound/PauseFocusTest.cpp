// The pause and focus rules of a space's sound: one row per event and
// condition, each checked on the instances' paused flags, the space's three
// flags and the mix.
#include "SoundTestSupport.h"

#include "engine/GameStateManager.h"
#include "engine/Manager.h"
#include "engine/WindowEvents.h"
#include "platform/Audio.h"
#include "sound/SoundInstance.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using SoundTest::AllNear;

// Plays one music track and one looping effect in a space, sends it pause and focus events, and
// checks what is paused and what is still heard. Each table row gives an optional preparation, one
// event and the expected flags; the shared test runs them in that order, lets one frame pass and
// then compares flags and mix. The last test follows longer chains of the same events without the
// table.
struct Expected
{
  bool musicPaused;  // the track's instance
  bool effectPaused; // the effect's instance
  bool focused;
  bool musicPausedFlag;
};

// Declared ahead because Row's functions take the fixture while the fixture needs Row as its
// parameter type.
class PauseFocus;

struct Row
{
  const char* name;
  std::function<void(PauseFocus&)> before;
  std::function<void(PauseFocus&)> event;
  Expected expected;
};

// The helpers are public because the functions in the table are not members of this class.
class PauseFocus : public SoundTest::SoundFixture, public ::testing::WithParamInterface<Row>
{
public:
  // Goes through the engine's event manager by event name, so the space's own handling of the
  // event is tested too.
  void Focus(bool inFocus)
  {
    WindowFocus event(inFocus);
    Engine::Manager::Get().GetEventManager().SendEvent("WindowFocus", &event);
  }
  void PauseSpace(bool paused) { LevelSpace().SetPause(paused); }
  void Update() { Frame(); }
  void EnterGameplay() { GameStateManager::Get().AddGameState("GameplayState"); }
  SoundSpace& Sound() { return Level(); }

  // Looks at the first instance only, so the map must not be empty; the test below starts exactly
  // one track and one effect.
  bool Paused(const SoundSpace::Instances& instances)
  {
    bool paused = false;
    instances.begin()->second->GetEventInstance()->GetPaused(&paused);
    return paused;
  }
};

TEST_P(PauseFocus, Rule)
{
  const Row& row = GetParam();
  Level().PlayMusic("Theme", false); // 0.25 at 0.4
  Level().PlayEffect("Hum");         // 0.5 at 0.6, looping
  // A row with nullptr has an empty function here, and calling that would throw.
  if (row.before)
    row.before(*this);
  row.event(*this);
  // The space's next update (the focus-loss pause happens there).
  Frame();

  EXPECT_EQ(Paused(Level().GetMusicTracks()), row.expected.musicPaused);
  EXPECT_EQ(Paused(Level().GetEffects()), row.expected.effectPaused);
  EXPECT_EQ(Level().IsFocused(), row.expected.focused);
  EXPECT_EQ(Level().IsMusicPaused(), row.expected.musicPausedFlag);
  // Each sound that is not paused adds its share: 0.25 times 0.4 is 0.1 for the music and 0.5
  // times 0.6 is 0.3 for the effect. With only the track paused, 0.3 is left.
  const float level =
    (row.expected.musicPaused ? 0.0f : 0.1f) + (row.expected.effectPaused ? 0.0f : 0.3f);
  EXPECT_TRUE(AllNear(Frame(), level));
}

// The four expected values are music paused, effect paused, focused and the music flag. Losing
// focus pauses both instances but leaves the music flag false.
INSTANTIATE_TEST_SUITE_P(
  Rows, PauseFocus,
  ::testing::Values(
    Row{"FocusLost", nullptr, [](PauseFocus& t) { t.Focus(false); }, {true, true, false, false}},
    Row{"FocusGainedWhileMusicPaused",
        [](PauseFocus& t) {
          // The space is paused while it still has focus, because a pause without focus does not
          // set the music flag.
          t.PauseSpace(true);
          t.Focus(false);
          t.Update();
        },
        [](PauseFocus& t) { t.Focus(true); },
        {true, true, true, true}},
    Row{"FocusGainedInGameplayState",
        [](PauseFocus& t) {
          t.EnterGameplay();
          t.Focus(false);
          t.Update();
        },
        [](PauseFocus& t) { t.Focus(true); },
        {true, true, true, false}},
    Row{"FocusGainedOtherwise",
        [](PauseFocus& t) {
          // The update between loss and return is needed: the pause for the lost focus happens
          // there, and without it the return would have nothing to undo.
          t.Focus(false);
          t.Update();
        },
        [](PauseFocus& t) { t.Focus(true); },
        {false, false, true, false}},
    Row{"SpacePausedWhileFocused",
        nullptr,
        [](PauseFocus& t) { t.PauseSpace(true); },
        {true, true, true, true}},
    Row{"SpacePausedWithoutFocus",
        [](PauseFocus& t) { t.Focus(false); },
        [](PauseFocus& t) { t.PauseSpace(true); },
        {true, true, false, false}},
    Row{"SpaceResumedWhileFocused",
        [](PauseFocus& t) { t.PauseSpace(true); },
        [](PauseFocus& t) { t.PauseSpace(false); },
        {false, false, true, false}},
    Row{"SpaceResumedWithoutFocus",
        [](PauseFocus& t) {
          // Resuming without focus changes nothing, so the flag set by the first pause stays true.
          t.PauseSpace(true);
          t.Focus(false);
        },
        [](PauseFocus& t) { t.PauseSpace(false); },
        {true, true, false, true}},
    Row{"ToggleLoopTrackPause",
        nullptr,
        [](PauseFocus& t) { t.Sound().ToggleLoopTrackPause(); },
        {true, false, true, true}}),
  [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A suite of its own for a plain TEST_F; it has no row, so GetParam must not be called in it.
class PauseFocusSequence : public PauseFocus
{
};

// A space paused while focused, then unfocused and refocused, stays paused
// until the space is resumed; the toggle resumes what it paused.
TEST_F(PauseFocusSequence, PausedSpaceStaysPausedAcrossAFocusChange)
{
  Level().PlayMusic("Theme", false);
  Level().PlayEffect("Hum");
  PauseSpace(true);
  Focus(false);
  Frame();
  Focus(true);
  EXPECT_TRUE(AllNear(Frame(), 0.0f));
  PauseSpace(false);
  EXPECT_TRUE(AllNear(Frame(), 0.4f));

  Level().ToggleLoopTrackPause();
  EXPECT_TRUE(AllNear(Frame(), 0.3f));
  Level().ToggleLoopTrackPause();
  EXPECT_TRUE(AllNear(Frame(), 0.4f));
  // A new instance plays even while the others are paused.
  Level().SetPauseAllInstances(true);
  Level().PlayEffect("Hit");
  // Only the new instance sounds: 0.25 at the effects volume 0.6 is 0.15, while the paused loop
  // and track add nothing.
  EXPECT_TRUE(AllNear(Frame(), 0.15f));
}
}
