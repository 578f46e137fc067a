#pragma once
#include "engine/System.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class Event;
class SoundInstance;
namespace Engine
{
class EventManager;
}

// The sound of one space: looping music tracks and one-shot or object-bound
// effects, under ids that one counter gives (the first is 1).  The sound
// pauses when the window loses the focus and when the space is paused, and
// resumes under the rules of OnPause and OnWindowFocus.  Music tracks that
// have stopped are started again by the next update; effects that have
// stopped, or whose object is gone, are released and deleted by it.
//
// The volume and mute operations are global: they read and write the four
// sound settings of SoundSystem, whichever space they are called on.
class SoundSpace : public System
{
public:
  using Instances = std::map<unsigned, std::unique_ptr<SoundInstance>>;

  SoundSpace();
  // Deletes every effect and track, and takes the space out of the sound
  // system and its handlers out of both event managers.
  ~SoundSpace() override;

  // Connects the pause and focus handlers and registers with SoundSystem.
  void Initialize() override;
  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  void PlayMusic(const std::string& name, bool restart);
  // The new effect's id; 0 when refused (muted, volume 0, limit reached, no such event).
  unsigned PlayEffect(const std::string& name);
  // An effect that ends with the object of that id in this space.
  unsigned PlayEffect(const std::string& name, unsigned objectId);
  void StopEffect(unsigned id);
  void RemoveAllSoundEffectInstances();
  void RemoveLoopingTrack(const char* name);
  void RemoveAllLoopingTracks();
  void ToggleLoopTrackPause();

  void SetEffectsVolume(float value);
  void SetMusicVolume(float value);
  void SetEffectsMute(bool value);
  void SetMusicMute(bool value);
  float GetEffectsVolume() const;
  float GetMusicVolume() const;
  bool GetEffectsMute() const;
  bool GetMusicMute() const;

  void PauseEffects(bool paused);
  void SetMusicPaused(bool paused);
  void SetPauseAllInstances(bool paused);

  void SetMusicInstanceParameter(const std::string& track, const char* parameter, float value);
  float GetMusicInstanceParameter(const std::string& track, const char* parameter);
  void SetEffectParameter(unsigned id, const char* parameter, float value);
  float GetEffectParameter(unsigned id, const char* parameter);

  // GenericEvent::Pause and WindowFocus.
  void OnPause(Event* event);
  void OnWindowFocus(Event* event);

  // An effect instance of the name under the next id, not yet started.
  SoundInstance* CreateEffectInstance(const char* name);
  // Queues an effect for deletion by the next update.
  void QueueRemoval(SoundInstance* instance);
  // Sets every music track (music) or every effect to the level of its kind.
  void UpdateVolumes(bool music);

  const Instances& GetEffects() const { return m_Effects; }
  const Instances& GetMusicTracks() const { return m_MusicTracks; }
  bool IsMusicPaused() const { return m_MusicPaused; }
  bool IsFocused() const { return m_Focused; }
  bool IsPausedAfterFocusLoss() const { return m_PausedAfterFocusLoss; }
  unsigned GetLastInstanceId() const { return m_LastInstanceId; }

private:
  SoundInstance* FindTrack(const std::string& name) const;
  SoundInstance* FindEffect(unsigned id) const;
  void PauseInstances(const Instances& instances, bool paused);

  unsigned m_LastInstanceId = 0;
  bool m_MusicPaused = false;
  bool m_Focused = true;
  bool m_PausedAfterFocusLoss = false;
  Instances m_Effects;
  Instances m_MusicTracks;
  std::set<SoundInstance*> m_RemovalQueue;
  Engine::EventManager* m_SpaceEvents = nullptr;
  bool m_Registered = false;
};
