/*
 * Wraps one event instance of the audio library and keeps the table of instance limits. While the
 * library's pointer is held, calls pass through to it; Release() gives it up once, and after that
 * they do nothing or return defaults. Update() finds out when a sound is over and asks its
 * SoundSpace to delete it.
 */
#include "sound/SoundInstance.h"

#include "core/GameLog.h"
#include "core/Immortal.h"
#include "engine/Space.h"
#include "platform/Audio.h"
#include "reflection/Registrar.h"
#include "sound/SoundSpace.h"
#include "sound/SoundSystem.h"

#include <unordered_map>

namespace
{
// The instance-limit table: event name to maximum and count, for the whole run.
std::unordered_map<std::string, SoundInstance::Limit>& Limits()
{
  // Built at the first call, so limits can be set before anything else here has run.
  static Meta::Immortal<std::unordered_map<std::string, SoundInstance::Limit>> limits;
  return limits.Get();
}
}

SoundInstance::SoundInstance(Platform::Audio::EventDescription& description, SoundSpace* space,
                             const std::string& name)
  : m_Name(name), m_Space(space)
{
  // If this leaves the pointer null, the other methods treat the sound as already released.
  description.CreateInstance(&m_Instance);
}

SoundInstance::~SoundInstance()
{
  Release();
}

const Meta::Data* SoundInstance::GetType() const
{
  return &Meta::TypeOf<SoundInstance>();
}

void SoundInstance::Release()
{
  if (!m_Instance)
    return;
  m_Instance->Stop(Platform::Audio::AllowFadeOut);
  m_Instance->Release();
  // Makes a later call, such as the destructor's, return at the top, so the count is lowered only
  // once.
  m_Instance = nullptr;
  if (Limit* limit = FindSoundLimit(m_Name))
    --limit->count;
}

void SoundInstance::Update()
{
  // Without a library instance the state stays Stopped, and the sound is removed as finished.
  Platform::Audio::PlaybackState state = Platform::Audio::Stopped;
  if (m_Instance)
    m_Instance->GetPlaybackState(&state);
  bool orphaned = false;
  if (m_Attached)
  {
    const Engine::Space* space = m_Space ? m_Space->GetSpace() : nullptr;
    orphaned = !space || !space->GetGameObject(m_ObjectId);
  }
  if (state != Platform::Audio::Stopped && !orphaned)
    return;
  Release();
  // Only queued, because SoundSpace::Update() is still walking the map that owns this object.
  if (m_Space)
    m_Space->QueueRemoval(this);
}

void SoundInstance::UpdateVolume()
{
  if (!m_Instance)
    return;
  const SoundSystem& sound = SoundSystem::Get();
  m_Instance->SetVolume(m_Effect ? sound.GetEffectsLevel() : sound.GetMusicLevel());
}

void SoundInstance::SetParameter(const char* name, float value)
{
  Platform::Audio::ParameterInstance* parameter = nullptr;
  if (m_Instance)
    m_Instance->GetParameter(name, &parameter);
  // An event without this parameter is passed over silently; only a refused value is reported.
  if (parameter && parameter->SetValue(value) == Platform::Audio::Result::InvalidParam)
    EH_WARNING("The parameter \"" + std::string(name) + "\" of the sound \"" + m_Name +
               "\" keeps its value: " + std::to_string(value) + " is not a number");
}

float SoundInstance::GetParameter(const char* name) const
{
  Platform::Audio::ParameterInstance* parameter = nullptr;
  if (m_Instance)
    m_Instance->GetParameter(name, &parameter);
  float value = 0.0f;
  if (parameter)
    parameter->GetValue(&value);
  return value;
}

// A maximum of 0 blocks the name in SoundSpace::PlayEffect(), since 0 <= 0 already counts as full.
void SoundInstance::AddMaxSoundLimit(const std::string& name, int maximum)
{
  Limit& limit = Limits()[name];
  limit.maximum = maximum;
  limit.count = 0;
}

// Looks up without inserting: a new entry would have the maximum 0 and so block a name that has no
// limit. The pointer stays valid when the table grows.
SoundInstance::Limit* SoundInstance::FindSoundLimit(const std::string& name)
{
  auto& limits = Limits();
  const auto found = limits.find(name);
  return found == limits.end() ? nullptr : &found->second;
}

template <>
void Meta::Register<SoundInstance>(Meta::Data& record)
{
  Meta::Registrar<SoundInstance> r(record, "SoundInstance", Meta::NoConstructors<SoundInstance>());
  r.ValueHandler();
  r.AddStaticMethod("AddMaxSoundLimit", &SoundInstance::AddMaxSoundLimit).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
