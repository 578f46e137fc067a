/*
 * Plays and owns the music and effects of one space. Both kinds live in maps from id to
 * SoundInstance, which are filled by the play methods and cleaned up by Update() or the remove
 * methods. Effects are deleted in two steps: they are put in a removal queue, and Update() erases
 * them after it has walked the map. Pause and focus events arrive through handlers connected in
 * Initialize(), and three flags decide between them whether sound may resume. Volume and mute
 * calls are passed on to SoundSystem.
 */
#include "sound/SoundSpace.h"

#include "engine/GameState.h"
#include "engine/GameStateManager.h"
#include "engine/GenericEvents.h"
#include "engine/Manager.h"
#include "engine/Space.h"
#include "engine/TypeRecord.h"
#include "engine/WindowEvents.h"
#include "platform/Audio.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "sound/SoundInstance.h"
#include "sound/SoundSystem.h"

namespace
{
// During play the sound stays paused after the focus returns, until the game
// resumes the space.
const char* const kGameplayState = "GameplayState";
}

SoundSpace::SoundSpace() = default;

SoundSpace::~SoundSpace()
{
  // The handlers are bound to this object and must be gone before it is. The pointer from
  // Initialize() is used here, so the space's event manager must still exist.
  if (m_SpaceEvents)
    m_SpaceEvents->DisconnectAll(this);
  // The manager and the sound system may already be gone when the program ends, so each is asked
  // for only if it exists.
  if (Engine::Manager::Exists())
    Engine::Manager::Get().GetEventManager().DisconnectAll(this);
  if (m_Registered && SoundSystem::Exists())
    SoundSystem::Get().RemoveSpace(this);
  // The queue holds plain pointers into the effects map and is emptied before the map deletes
  // their targets.
  m_RemovalQueue.clear();
  m_Effects.clear();
  m_MusicTracks.clear();
}

const Meta::Data* SoundSpace::GetType() const
{
  return &Meta::TypeOf<SoundSpace>();
}

void SoundSpace::Initialize()
{
  if (Engine::Space* space = GetSpace())
  {
    // Remembered for the destructor, which disconnects without asking for the space again.
    m_SpaceEvents = &space->GetEventManager();
    m_SpaceEvents->Connect(this, &SoundSpace::OnPause, "Pause");
  }
  Engine::Manager::Get().GetEventManager().Connect(this, &SoundSpace::OnWindowFocus, "WindowFocus");
  // Keeps a repeated call from adding the space to the sound system twice.
  if (!m_Registered)
    SoundSystem::Get().AddSpace(this);
  m_Registered = true;
}

// Carries out a pending focus pause, restarts music, then removes finished effects. The order
// within the last part matters: effects only queue themselves during the walk, since erasing one
// there would invalidate the loop's iterator.
void SoundSpace::Update(float)
{
  // The focus-loss pause, once per loss of the focus.
  if (!m_Focused && !m_PausedAfterFocusLoss)
  {
    PauseInstances(m_Effects, true);
    PauseInstances(m_MusicTracks, true);
    m_PausedAfterFocusLoss = true;
  }

  // Music loops: a stopped track starts again.
  for (const auto& [id, track] : m_MusicTracks)
  {
    Platform::Audio::EventInstance* instance = track->GetEventInstance();
    // Starts as Playing and is trusted only when the query succeeds, so a failed query does not
    // restart a track.
    Platform::Audio::PlaybackState state = Platform::Audio::Playing;
    if (instance && instance->GetPlaybackState(&state) == Platform::Audio::Result::Ok &&
        state == Platform::Audio::Stopped)
      instance->Start();
  }

  // Finished or orphaned effects queue themselves.
  for (const auto& [id, effect] : m_Effects)
    effect->Update();

  // Erasing deletes the instance, whose destructor releases it if that has not happened yet. This
  // is how an effect queued by StopEffect() is stopped, with its fade-out.
  for (SoundInstance* instance : m_RemovalQueue)
    m_Effects.erase(instance->GetId());
  // The pointers refer to deleted objects by now and must not reach the next update.
  m_RemovalQueue.clear();
}

// Keeps one track per name. If the track exists, it is started again from here only with
// `restart`; otherwise the call changes nothing.
void SoundSpace::PlayMusic(const std::string& name, bool restart)
{
  if (SoundInstance* track = FindTrack(name))
  {
    if (restart && track->GetEventInstance())
      track->GetEventInstance()->Start();
    return;
  }
  std::unique_ptr<SoundInstance> instance = SoundSystem::Get().CreateInstance(name.c_str(), this);
  if (!instance)
    return;
  // Counted up before use, so the first id is 1 and 0 stays free to mean "no effect". Music and
  // effects share the counter.
  const unsigned id = ++m_LastInstanceId;
  instance->SetId(id);
  SoundInstance* track = instance.get();
  m_MusicTracks[id] = std::move(instance);
  // An instance counts as an effect until told otherwise, so this must come before UpdateVolume(),
  // which picks the music or effects level by it.
  track->SetEffect(false);
  if (track->GetEventInstance())
    track->GetEventInstance()->Start();
  track->UpdateVolume();
}

unsigned SoundSpace::PlayEffect(const std::string& name)
{
  const SoundSystem& sound = SoundSystem::Get();
  // With effects muted or at volume 0 no instance is made at all, so raising the volume later does
  // not bring the effect back.
  if (sound.GetEffectsMute() || sound.GetEffectsVolume() == 0.0f)
    return 0;
  SoundInstance::Limit* limit = SoundInstance::FindSoundLimit(name);
  // With a maximum of 2, a count of 1 lets the effect through and becomes 2; the next call finds 2
  // <= 2 and is refused. SoundInstance::Release() lowers the count again.
  if (limit && limit->maximum <= limit->count)
    return 0;
  if (limit)
    ++limit->count;
  SoundInstance* effect = CreateEffectInstance(name.c_str());
  if (!effect)
    return 0;
  effect->SetEffect(true);
  effect->UpdateVolume();
  if (effect->GetEventInstance())
    effect->GetEventInstance()->Start();
  return effect->GetId();
}

unsigned SoundSpace::PlayEffect(const std::string& name, unsigned objectId)
{
  const unsigned id = PlayEffect(name);
  // A refused effect has the id 0, which is not in the map, so nothing is attached. If the object
  // does not exist, the next update already ends the effect.
  if (SoundInstance* effect = FindEffect(id))
    effect->Attach(objectId);
  return id;
}

// Neither checks the limit nor starts the sound; PlayEffect() does both. An instance that the
// library reports as stopped is removed by the next update, so a caller has to start it before
// then.
SoundInstance* SoundSpace::CreateEffectInstance(const char* name)
{
  std::unique_ptr<SoundInstance> instance = SoundSystem::Get().CreateInstance(name, this);
  if (!instance)
    return nullptr;
  const unsigned id = ++m_LastInstanceId;
  instance->SetId(id);
  SoundInstance* effect = instance.get();
  // The map owns the instance from here on; the returned pointer is valid until the effect is
  // erased.
  m_Effects[id] = std::move(instance);
  return effect;
}

// The effect plays on until the next update deletes it. Unknown ids and the ids of music tracks
// are ignored, since only the effects map is searched.
void SoundSpace::StopEffect(unsigned id)
{
  if (SoundInstance* effect = FindEffect(id))
    m_RemovalQueue.insert(effect);
}

// The queue is a set, so an effect that is stopped by hand and also finishes by itself is still
// deleted once. Only effects belong in it, because Update() erases from the effects map alone.
void SoundSpace::QueueRemoval(SoundInstance* instance)
{
  m_RemovalQueue.insert(instance);
}

void SoundSpace::RemoveAllSoundEffectInstances()
{
  // The queue only refers to effects of the map: it goes with them, so that
  // nothing is deleted twice.
  m_RemovalQueue.clear();
  m_Effects.clear();
}

void SoundSpace::RemoveLoopingTrack(const char* name)
{
  // Comparing a string with a null pointer is undefined, so null is turned away first.
  if (!name)
    return;
  for (auto it = m_MusicTracks.begin(); it != m_MusicTracks.end(); ++it)
    if (it->second->GetName() == name)
    {
      it->second->Release();
      // Erasing invalidates the iterator, so the loop must end here. One match is enough, as
      // PlayMusic() does not add a second track of the same name.
      m_MusicTracks.erase(it);
      return;
    }
}

void SoundSpace::RemoveAllLoopingTracks()
{
  for (const auto& [id, track] : m_MusicTracks)
    track->Release();
  m_MusicTracks.clear();
}

// The flag is kept besides the pause itself, because OnWindowFocus() reads it to leave paused
// music alone when the focus returns.
void SoundSpace::ToggleLoopTrackPause()
{
  m_MusicPaused = !m_MusicPaused;
  SetMusicPaused(m_MusicPaused);
}

// Clamps the value before it becomes the global setting, so this changes the effects of other
// spaces too.
void SoundSpace::SetEffectsVolume(float value)
{
  SoundSystem::Get().ApplyEffectsVolume(SoundSystem::ClampVolume(value));
}

void SoundSpace::SetMusicVolume(float value)
{
  SoundSystem::Get().ApplyMusicVolume(SoundSystem::ClampVolume(value));
}

void SoundSpace::SetEffectsMute(bool value)
{
  SoundSystem::Get().ApplyEffectsMute(value);
}

void SoundSpace::SetMusicMute(bool value)
{
  SoundSystem::Get().ApplyMusicMute(value);
}

float SoundSpace::GetEffectsVolume() const
{
  return SoundSystem::Get().GetEffectsVolume();
}

float SoundSpace::GetMusicVolume() const
{
  return SoundSystem::Get().GetMusicVolume();
}

bool SoundSpace::GetEffectsMute() const
{
  return SoundSystem::Get().GetEffectsMute();
}

bool SoundSpace::GetMusicMute() const
{
  return SoundSystem::Get().GetMusicMute();
}

void SoundSpace::PauseInstances(const Instances& instances, bool paused)
{
  // Instances without a library handle are skipped.
  for (const auto& [id, instance] : instances)
    if (Platform::Audio::EventInstance* handle = instance->GetEventInstance())
      handle->SetPaused(paused);
}

void SoundSpace::PauseEffects(bool paused)
{
  PauseInstances(m_Effects, paused);
}

// Pauses or resumes the tracks without changing m_MusicPaused, which ToggleLoopTrackPause() and
// OnPause() set.
void SoundSpace::SetMusicPaused(bool paused)
{
  PauseInstances(m_MusicTracks, paused);
}

void SoundSpace::SetPauseAllInstances(bool paused)
{
  SetMusicPaused(paused);
  PauseEffects(paused);
}

void SoundSpace::UpdateVolumes(bool music)
{
  // Both operands are members of the same type, so the choice yields a reference and the map is
  // not copied.
  for (const auto& [id, instance] : music ? m_MusicTracks : m_Effects)
    instance->UpdateVolume();
}

// Pausing takes effect at once, with or without the focus; resuming is carried out only while the
// window has the focus.
void SoundSpace::OnPause(Event* event)
{
  // The cast relies on this handler being connected to "Pause" events only.
  const bool paused = static_cast<GenericEvent::Pause*>(event)->m_Paused;
  if (paused)
  {
    PauseInstances(m_Effects, true);
    PauseInstances(m_MusicTracks, true);
    // A pause that arrives without the focus is not recorded, so it does not by itself stop
    // OnWindowFocus() from resuming the sound.
    if (m_Focused)
      m_MusicPaused = true;
  }
  else if (m_Focused)
  {
    PauseInstances(m_Effects, false);
    PauseInstances(m_MusicTracks, false);
    m_MusicPaused = false;
  }
}

// Losing the focus only sets flags, and the next Update() does the pausing. Regaining it resumes
// both kinds, unless the music is marked as paused or the game is in the gameplay state.
void SoundSpace::OnWindowFocus(Event* event)
{
  if (!static_cast<WindowFocus*>(event)->GetInFocus())
  {
    m_Focused = false;
    // Cleared at each loss and not at the return, so that Update() pauses once for every loss.
    m_PausedAfterFocusLoss = false;
    return;
  }
  m_Focused = true;
  if (m_MusicPaused)
    return;
  // There may be no current state; the sound then resumes as it does outside gameplay.
  const GameState* state = GameStateManager::GetCurrentState();
  if (state && state->GetName() == kGameplayState)
    return;
  PauseInstances(m_MusicTracks, false);
  PauseInstances(m_Effects, false);
}

void SoundSpace::SetMusicInstanceParameter(const std::string& track, const char* parameter,
                                           float value)
{
  if (SoundInstance* instance = FindTrack(track))
    instance->SetParameter(parameter, value);
}

float SoundSpace::GetMusicInstanceParameter(const std::string& track, const char* parameter)
{
  const SoundInstance* instance = FindTrack(track);
  // The result is 0 both for a missing track and for a parameter whose value is 0, so it does not
  // tell whether the track is playing.
  return instance ? instance->GetParameter(parameter) : 0.0f;
}

// The id may belong to an effect that has already ended; the call then does nothing.
void SoundSpace::SetEffectParameter(unsigned id, const char* parameter, float value)
{
  if (SoundInstance* instance = FindEffect(id))
    instance->SetParameter(parameter, value);
}

float SoundSpace::GetEffectParameter(unsigned id, const char* parameter)
{
  const SoundInstance* instance = FindEffect(id);
  return instance ? instance->GetParameter(parameter) : 0.0f;
}

// The map is ordered by id, so names need a walk through all tracks.
SoundInstance* SoundSpace::FindTrack(const std::string& name) const
{
  for (const auto& [id, track] : m_MusicTracks)
    if (track->GetName() == name)
      return track.get();
  return nullptr;
}

// An id of 0 finds nothing, which lets callers pass on the result of PlayEffect() unchecked.
SoundInstance* SoundSpace::FindEffect(unsigned id) const
{
  const auto found = m_Effects.find(id);
  return found == m_Effects.end() ? nullptr : found->second.get();
}

template <>
void Meta::Register<SoundSpace>(Meta::Data& record)
{
  Meta::Registrar<SoundSpace> r(record, "SoundSpace",
                                Meta::DerivedClassInfoNoCopyConstructor<SoundSpace>::Instance());
  r.ValueHandler();
  r.Category("SpaceSystem");
  r.Description("An interface to the sound system for the space");
  r.Parent<System>();
  r.AddMethod("PlayMusic", &SoundSpace::PlayMusic).SetExpose();
  // The casts pick one of the two PlayEffect() methods, whose name alone would be ambiguous.
  r.AddOverload<0>("PlayEffect", static_cast<unsigned (SoundSpace::*)(const std::string&)>(
                                   &SoundSpace::PlayEffect))
    .SetExpose();
  r.AddOverload<0>(
     "PlayEffect",
     static_cast<unsigned (SoundSpace::*)(const std::string&, unsigned)>(&SoundSpace::PlayEffect))
    .SetExpose();
  r.AddMethod("StopEffect", &SoundSpace::StopEffect).SetExpose();
  r.AddMethod("RemoveAllSoundEffectInstances", &SoundSpace::RemoveAllSoundEffectInstances)
    .SetExpose();
  r.AddMethod("RemoveLoopingTrack", &SoundSpace::RemoveLoopingTrack).SetExpose();
  r.AddMethod("RemoveAllLoopingTracks", &SoundSpace::RemoveAllLoopingTracks).SetExpose();
  r.AddMethod("ToggleLoopTrackPause", &SoundSpace::ToggleLoopTrackPause).SetExpose();
  r.AddMethod("SetEffectsVolume", &SoundSpace::SetEffectsVolume).SetExpose();
  r.AddMethod("SetMusicVolume", &SoundSpace::SetMusicVolume).SetExpose();
  r.AddMethod("SetEffectsMute", &SoundSpace::SetEffectsMute).SetExpose();
  r.AddMethod("SetMusicMute", &SoundSpace::SetMusicMute).SetExpose();
  r.AddMethod("GetEffectsVolume", &SoundSpace::GetEffectsVolume).SetExpose();
  r.AddMethod("GetMusicVolume", &SoundSpace::GetMusicVolume).SetExpose();
  r.AddMethod("GetEffectsMute", &SoundSpace::GetEffectsMute).SetExpose();
  r.AddMethod("GetMusicMute", &SoundSpace::GetMusicMute).SetExpose();
  r.AddMethod("PauseEffects", &SoundSpace::PauseEffects).SetExpose();
  r.AddMethod("SetPauseAllInstances", &SoundSpace::SetPauseAllInstances).SetExpose();
  r.AddMethod("SetMusicInstanceParameter", &SoundSpace::SetMusicInstanceParameter).SetExpose();
  r.AddMethod("GetMusicInstanceParameter", &SoundSpace::GetMusicInstanceParameter).SetExpose();
  r.AddMethod("SetEffectParameter", &SoundSpace::SetEffectParameter).SetExpose();
  r.AddMethod("GetEffectParameter", &SoundSpace::GetEffectParameter).SetExpose();
  // It keeps running while its space's logic is paused (after the graphics space).
  Engine::DeclareKind(record, Engine::TypeKind::RunsWhileLogicPaused, 2);
  // Scripts reach the space's sound space as space.Sound.
  Meta::TypeOf<Engine::Space>()
    .AddProperty(Meta::Property_get_class_func<Engine::Space, SoundSpace*>::Create(
      "Sound", [](const Engine::Space& space) { return space.GetSystem<SoundSpace>(); }))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
