/*
 * Turns bank files into a name-to-event table and creates sounds from it, while four settings
 * steer how loud the spaces play. Initialize creates the library object; each bank is then parsed
 * into event definitions and handed to the library, and LoadBankEvents enters events in m_Events,
 * where CreateInstance looks them up. Volume and mute changes arrive through the reflected
 * properties registered at the end, are stored, and are passed on to the spaces in m_Spaces. The
 * FMOD option has to be handled before Initialize, which reads the flags once.
 */
#include "sound/SoundSystem.h"

#include "core/CommandLineOptions.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "engine/Settings.h"
#include "platform/Audio.h"
#include "reflection/Registrar.h"
#include "sound/SoundBank.h"
#include "sound/SoundInstance.h"
#include "sound/SoundSpace.h"

#include <algorithm>
#include <cstdlib>

namespace
{
Engine::SingleInstance<SoundSystem> g_Instance;

// The live-update flag of the library's initialisation.
constexpr unsigned kLiveUpdateFlag = 1;
constexpr int kVoices = 32;
constexpr std::size_t kPathPrefixLength = 7; // "event:/"
constexpr int kPathBufferSize = 1024;
}

SoundSystem& SoundSystem::Get()
{
  return g_Instance.Get();
}

bool SoundSystem::Exists()
{
  return g_Instance.Exists();
}

void SoundSystem::Destroy()
{
  g_Instance.Destroy();
}

SoundSystem::SoundSystem()
{
  RegisterCommandLineOption("FMOD", &SoundSystem::OnFmodOption);
  const Meta::Data& record = Meta::TypeOf<SoundSystem>();
  // These names must match the properties registered at the end of the file: a name that
  // GetProperty does not find is passed over without a message and gets no setting.
  for (const char* name : {"MusicVolume", "EffectsVolume", "MusicMute", "EffectsMute"})
    if (Meta::Property* property = record.GetProperty(name))
      Settings::Get().AddSetting(name, this, property);
}

SoundSystem::~SoundSystem()
{
  // The spaces' instances go while the library that holds them still exists.
  for (SoundSpace* space : m_Spaces)
  {
    space->RemoveAllSoundEffectInstances();
    space->RemoveAllLoopingTracks();
  }
}

const Meta::Data* SoundSystem::GetType() const
{
  return &Meta::TypeOf<SoundSystem>();
}

void SoundSystem::OnFmodOption(const char*)
{
  Get().m_StudioFlags = kLiveUpdateFlag;
}

float SoundSystem::ClampVolume(float value)
{
  // The test is negated because comparisons with NaN are false: written as value <= 0.0f it would
  // let NaN through, and std::min(NaN, 1.0f) returns NaN. So -0.5 gives 0, 0.3 stays and 1.7 gives
  // 1.
  if (!(value > 0.0f)) // also a value that is not a number
    return 0.0f;
  return std::min(value, 1.0f);
}

void SoundSystem::Initialize()
{
  using Platform::Audio::Backend;
  const char* render = std::getenv("EMBERHOLLOW_AUDIO_RENDER");
  // getenv returns null for an unset variable, and a std::string must not be built from null. An
  // empty value selects the device, like an unset one.
  m_RenderFile = render ? render : "";
  m_Audio = std::make_unique<Platform::Audio::System>(m_RenderFile.empty() ? Backend::Device
                                                                           : Backend::Offline);
  if (m_Audio->Initialize(kVoices, m_StudioFlags) != Platform::Audio::Result::Ok)
    EH_WARNING(m_Audio->GetOutputError() + "; the game runs without sound output");

  const std::string banks = Util::File::GetDataDirectory() + "Banks/";
  // m_Bank is a working slot that later loads overwrite, so LoadBankEvents has to follow directly
  // after the load whose events are wanted. Only the Music and Effects banks are entered in the
  // table this way.
  LoadBankFile(banks + "Master Bank.bank", m_Bank);
  LoadBankFile(banks + "Master Bank.strings.bank", m_StringsBank);
  LoadBankFile(banks + "Music.bank", m_Bank);
  LoadBankEvents();
  LoadBankFile(banks + "Effects.bank", m_Bank);
  LoadBankEvents();
}

void SoundSystem::LoadBankFile(const std::string& fileName, Platform::Audio::Bank*& bank)
{
  // Cleared first, so that a bank whose file cannot be read leaves null and LoadBankEvents returns
  // instead of entering the previous bank's events again.
  bank = nullptr;
  std::vector<Platform::Audio::EventDefinition> events;
  std::string problem;
  Util::ReadFailure failure;
  if (!ReadSoundBank(fileName, events, problem, &failure))
  {
    // A bank that is there but cannot be read is an error; one that is not
    // there, or does not read as a bank, leaves the game without its sounds.
    if (failure.Failed() && !failure.Missing())
      EH_ERROR(Util::CannotRead("sound bank", fileName, failure) + "; it has no events.");
    else
      EH_WARNING("The sound bank " + fileName + " is not loaded (" + problem +
                 "); it has no events");
    return;
  }
  const Platform::Audio::Result result = m_Audio->LoadBank(fileName, events, &bank);
  if (result != Platform::Audio::Result::Ok)
  {
    EH_WARNING("The sound bank " + fileName + " is not loaded (" +
               Platform::Audio::ErrorString(result) + " " + m_Audio->GetLastError() +
               "); it has no events");
    return;
  }
  for (const Platform::Audio::Bank::SkippedEvent& skipped : bank->GetSkipped())
    EH_WARNING("The sound file " + skipped.file + " cannot be played (" + skipped.reason +
               "); the event " + skipped.event + " of the sound bank " + fileName + " is left out");
}

void SoundSystem::LoadBankEvents()
{
  if (!m_Bank)
    return;
  int count = 0;
  m_Bank->GetEventCount(&count);
  std::vector<Platform::Audio::EventDescription*> descriptions(static_cast<std::size_t>(count));
  m_Bank->GetEventList(descriptions.data(), count, &count);
  for (int i = 0; i < count; ++i)
  {
    char path[kPathBufferSize];
    int length = 0;
    descriptions[static_cast<std::size_t>(i)]->GetPath(path, kPathBufferSize, &length);
    const std::string text(path);
    // Example: "event:/UI/Click" has 15 characters and becomes "UI/Click". A path of 7 characters
    // or fewer becomes the empty name.
    const std::string name =
      text.size() > kPathPrefixLength ? text.substr(kPathPrefixLength) : std::string();
    // A later bank's event of the same name wins.
    m_Events[name] = descriptions[static_cast<std::size_t>(i)];
  }
}

void SoundSystem::Update(float dt)
{
  if (!m_Audio)
    return;
  m_Audio->Render(dt);
  m_Audio->Update();
}

std::unique_ptr<SoundInstance> SoundSystem::CreateInstance(const char* name, SoundSpace* space)
{
  const std::string key = name ? name : "";
  const auto found = m_Events.find(key);
  if (found == m_Events.end())
  {
    // The null entry makes the next request for this name end at the test below. A bank loaded
    // afterwards that has the event replaces the null, because LoadBankEvents assigns to the
    // entry.
    m_Events.emplace(key, nullptr);
    return nullptr;
  }
  if (!found->second)
    return nullptr;
  return std::make_unique<SoundInstance>(*found->second, space, key);
}

void SoundSystem::LevelSpaces(bool music)
{
  for (SoundSpace* space : m_Spaces)
    space->UpdateVolumes(music);
}

void SoundSystem::ApplyMusicVolume(const float& value)
{
  // The value is stored before the spaces are told, because UpdateVolumes receives only the kind
  // and not the new level.
  m_MusicVolume = ClampVolume(value);
  LevelSpaces(true);
}

void SoundSystem::ApplyEffectsVolume(const float& value)
{
  m_EffectsVolume = ClampVolume(value);
  LevelSpaces(false);
}

void SoundSystem::ApplyMusicMute(const bool& value)
{
  // Muting leaves m_MusicVolume alone: at volume 0.4 the level goes to 0 and returns to 0.4 when
  // the mute ends.
  m_MusicMute = value;
  LevelSpaces(true);
}

void SoundSystem::ApplyEffectsMute(const bool& value)
{
  m_EffectsMute = value;
  LevelSpaces(false);
}

void SoundSystem::AddSpace(SoundSpace* space)
{
  m_Spaces.push_back(space);
}

void SoundSystem::RemoveSpace(SoundSpace* space)
{
  m_Spaces.erase(std::remove(m_Spaces.begin(), m_Spaces.end(), space), m_Spaces.end());
}

void SoundSystem::EndOfRun()
{
  if (!m_Audio)
    return;
  m_Audio->CloseOutput();
  if (!m_RenderFile.empty() && !m_Audio->WriteRendered(m_RenderFile))
    EH_WARNING("The sound mix cannot be written to " + m_RenderFile);
}

template <>
void Meta::Register<SoundSystem>(Meta::Data& record)
{
  // SoundSystem cannot be copied because it owns the library through a unique_ptr, hence the class
  // info without a copy constructor.
  Meta::Registrar<SoundSystem> r(record, "SoundSystem",
                                 Meta::DerivedClassInfoNoCopyConstructor<SoundSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.AddStaticMethod("Get", &SoundSystem::Instance).SetExpose();
  r.AddProperty(Meta::Property_class<SoundSystem, float, const float&>::Create(
                  "MusicVolume", &SoundSystem::GetMusicVolume, &SoundSystem::ApplyMusicVolume))
    .SetExpose()
    .SetSerialize();
  r
    .AddProperty(Meta::Property_class<SoundSystem, float, const float&>::Create(
      "EffectsVolume", &SoundSystem::GetEffectsVolume, &SoundSystem::ApplyEffectsVolume))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<SoundSystem, bool, const bool&>::Create(
                  "MusicMute", &SoundSystem::GetMusicMute, &SoundSystem::ApplyMusicMute))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<SoundSystem, bool, const bool&>::Create(
                  "EffectsMute", &SoundSystem::GetEffectsMute, &SoundSystem::ApplyEffectsMute))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
