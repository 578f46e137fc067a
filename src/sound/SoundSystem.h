#pragma once
#include "engine/System.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
namespace Audio
{
class Bank;
class EventDescription;
class System;
}
}
class SoundInstance;
class SoundSpace;

// The sound system: starts the sound library, loads the four banks of the
// data folder and keeps a table of the playable events by name (the event's
// path without "event:/"), makes instances of them for the spaces' sound,
// updates the library once a frame and keeps the four global sound settings
// (music and effects volume and mute), which "Settings.txt" stores and which
// reach every registered space when they change.
//
// With EMBERHOLLOW_AUDIO_RENDER=<file.wav> in the environment the sound is
// mixed offline, dt seconds per update, and written to that file at the end
// of the run.
class SoundSystem : public System
{
public:
  static SoundSystem& Get();
  // The same for scripts ("Get").
  static SoundSystem* Instance() { return &Get(); }
  static bool Exists();
  // Destroys the single instance (the next Get makes a new one).
  static void Destroy();

  // Registers the option "FMOD" and the four settings.
  SoundSystem();
  ~SoundSystem() override;

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  // "FMOD": switches the library's live-update flag on.
  static void OnFmodOption(const char* value);

  // A new, not started instance of the named event for the space; null when
  // the name is not an event (the name is then remembered as missing).
  std::unique_ptr<SoundInstance> CreateInstance(const char* name, SoundSpace* space);

  // Each stores its value (volumes clamped to 0..1, anything that is not a
  // number as 0) and re-levels the instances of that kind in every space.
  void ApplyMusicVolume(const float& value);
  void ApplyEffectsVolume(const float& value);
  void ApplyMusicMute(const bool& value);
  void ApplyEffectsMute(const bool& value);

  float GetMusicVolume() const { return m_MusicVolume; }
  float GetEffectsVolume() const { return m_EffectsVolume; }
  bool GetMusicMute() const { return m_MusicMute; }
  bool GetEffectsMute() const { return m_EffectsMute; }
  // The level of a kind: 0 while muted, its volume otherwise.
  float GetMusicLevel() const { return m_MusicMute ? 0.0f : m_MusicVolume; }
  float GetEffectsLevel() const { return m_EffectsMute ? 0.0f : m_EffectsVolume; }

  // A space's sound takes part in the global volume changes from its
  // initialisation until its destruction.
  void AddSpace(SoundSpace* space);
  void RemoveSpace(SoundSpace* space);

  // The end of the run: the offline mix is written and the output closed.
  void EndOfRun();

  unsigned GetStudioFlags() const { return m_StudioFlags; }
  // The event table: null marks a name that was asked for and is no event.
  const std::map<std::string, Platform::Audio::EventDescription*>& GetEvents() const
  {
    return m_Events;
  }
  const std::vector<SoundSpace*>& GetSpaces() const { return m_Spaces; }
  // The sound library; null before Initialize.
  Platform::Audio::System* GetAudio() const { return m_Audio.get(); }

  // Clamps a volume to 0..1; anything that is not a number gives 0.
  static float ClampVolume(float value);

private:
  void LoadBankFile(const std::string& fileName, Platform::Audio::Bank*& bank);
  void LoadBankEvents();
  void LevelSpaces(bool music);

  unsigned m_StudioFlags = 0;
  std::unique_ptr<Platform::Audio::System> m_Audio;
  Platform::Audio::Bank* m_Bank = nullptr;
  Platform::Audio::Bank* m_StringsBank = nullptr;
  std::map<std::string, Platform::Audio::EventDescription*> m_Events;
  std::vector<SoundSpace*> m_Spaces;
  std::string m_RenderFile;

  float m_MusicVolume = 0.4f;
  float m_EffectsVolume = 0.6f;
  bool m_MusicMute = false;
  bool m_EffectsMute = false;
};
