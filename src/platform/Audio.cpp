/*
 * Decodes sound files to stereo samples, plays them through event instances and mixes those into
 * one limited stream. LoadBank decodes the files and builds the descriptions, a description makes
 * instances, and Start gives an instance one of its sounds. System::Mix, called from the SDL
 * callback or from Render, adds up the sounding instances and passes the sum through Limit. An
 * instance whose sound ends is only marked finished; Update turns that mark into the stopped state
 * and frees released instances. The system's mutex guards what the main thread and the mixer
 * share.
 */
#include "platform/Audio.h"

#include "core/ReadFailure.h"
#include "core/TextFile.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace Platform
{
namespace Audio
{
namespace
{
constexpr int kChannels = 2;
// At 48000 frames a second, 1024 frames are about 21 ms of sound for each callback.
constexpr int kDeviceFrames = 1024;
// The lowest pitch a voice plays at: a pitch of 0 or below (or one that is
// not a number) would hold a one-shot, and its voice, for ever.
constexpr float kMinPitch = 1.0f / 16.0f;
// The highest: an infinite step would leave a looping voice nowhere.
constexpr float kMaxPitch = 256.0f;
// The master limiter: the mix never goes beyond this level; after a peak its
// gain comes back to 1 with this time constant.
constexpr float kLimiterCeiling = 0.98f;
constexpr float kLimiterRelease = 0.05f;

void DeviceCallback(void* user, Uint8* stream, int length)
{
  // SDL gives the length in bytes, and a stereo float frame takes 8 of them: 8192 bytes are 1024
  // frames.
  const auto frames = static_cast<std::size_t>(length) / (sizeof(float) * kChannels);
  static_cast<System*>(user)->Mix(reinterpret_cast<float*>(stream), frames);
}

// Closes a libsndfile handle when it goes out of scope.
struct SoundFile
{
  SNDFILE* handle = nullptr;
  ~SoundFile()
  {
    if (handle)
      sf_close(handle);
  }
};
}

const char* ErrorString(Result result)
{
  switch (result)
  {
  case Result::Ok: return "No errors.";
  case Result::FileNotFound: return "File not found.";
  case Result::FileBad: return "Error loading file.";
  case Result::NotFound: return "The requested object could not be found.";
  case Result::InvalidHandle: return "An invalid object handle was used.";
  case Result::Initialization: return "The output could not be opened.";
  case Result::InvalidParam: return "An invalid parameter was passed to this function.";
  }
  return "Unknown error.";
}

// ---- EventDescription -------------------------------------------------------

EventDescription::EventDescription(System& system, EventDefinition definition,
                                   std::vector<std::shared_ptr<const Sound>> sounds)
  : m_System(system), m_Definition(std::move(definition)), m_Sounds(std::move(sounds))
{
}

// A path that does not fit is cut and still reported as Ok: "event:/a" with a size of 6 gives
// "event" and a retrieved length of 6. The size is checked first because size - 1 is converted to
// an unsigned type.
Result EventDescription::GetPath(char* buffer, int size, int* retrieved) const
{
  if (!buffer || size <= 0)
    return Result::InvalidHandle;
  const std::size_t length = std::min(m_Definition.path.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, m_Definition.path.data(), length);
  buffer[length] = '\0';
  if (retrieved)
    *retrieved = static_cast<int>(length + 1);
  return Result::Ok;
}

Result EventDescription::CreateInstance(EventInstance** instance)
{
  if (!instance)
    return Result::InvalidHandle;
  *instance = m_System.AddInstance(*this);
  return Result::Ok;
}

// ---- Bank ---------------------------------------------------------------------

Result Bank::GetEventCount(int* count) const
{
  if (!count)
    return Result::InvalidHandle;
  *count = static_cast<int>(m_Events.size());
  return Result::Ok;
}

// A negative capacity counts as 0, and the array is then not touched. The count returned is the
// number of pointers copied, not the number of events in the bank.
Result Bank::GetEventList(EventDescription** array, int capacity, int* count) const
{
  const std::size_t n = std::min(m_Events.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  for (std::size_t i = 0; i < n; ++i)
    array[i] = m_Events[i].get();
  if (count)
    *count = static_cast<int>(n);
  return Result::Ok;
}

void Bank::Add(std::unique_ptr<EventDescription> description)
{
  m_Events.push_back(std::move(description));
}

void Bank::Skip(const std::string& event, const std::string& file, const std::string& reason)
{
  m_Skipped.push_back({event, file, reason});
}

// ---- ParameterInstance ----------------------------------------------------------

Result ParameterInstance::SetValue(float value)
{
  // std::clamp lets a value that is not a number through, so it has to be refused before the
  // clamp.
  if (!std::isfinite(value))
    return Result::InvalidParam;
  const ParameterDefinition& definition =
    m_Instance.m_Description.GetDefinition().parameters[m_Index];
  std::lock_guard<std::mutex> lock(m_Instance.m_System.Mutex());
  m_Instance.m_ParameterValues[m_Index] = std::clamp(value, definition.min, definition.max);
  return Result::Ok;
}

Result ParameterInstance::GetValue(float* value) const
{
  if (!value)
    return Result::InvalidHandle;
  std::lock_guard<std::mutex> lock(m_Instance.m_System.Mutex());
  *value = m_Instance.m_ParameterValues[m_Index];
  return Result::Ok;
}

// ---- EventInstance ----------------------------------------------------------------

EventInstance::EventInstance(System& system, const EventDescription& description)
  : m_System(system), m_Description(description)
{
  const auto& parameters = description.GetDefinition().parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i)
  {
    // Handles and values follow the order of the definition's parameters, so one index serves all
    // three. The handles are added only here, which keeps the pointers given out by GetParameter
    // valid as long as the instance lives.
    m_ParameterHandles.emplace_back(*this, i);
    m_ParameterValues.push_back(
      std::clamp(parameters[i].defaultValue, parameters[i].min, parameters[i].max));
  }
}

// Rewinds the instance and clears any fade or finished mark left from the last play, so an Update
// that follows does not stop the new one. The pause flag is kept: a paused instance that is
// started stays silent until it is resumed.
Result EventInstance::Start()
{
  const auto& sounds = m_Description.GetSounds();
  const Sound* sound = nullptr;
  if (!sounds.empty())
    sound = sounds[sounds.size() == 1 ? 0 : m_System.RandomIndex(sounds.size())].get();
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  // A plain pointer is enough, since the description holds the sound through a shared pointer.
  m_Sound = sound;
  m_Position = 0.0;
  m_Fade = 1.0f;
  m_Fading = false;
  // An event without sound ends at once.
  m_Finished = !sound;
  m_State = Starting;
  m_StartOrder = ++m_System.m_Starts;
  if (sound)
    m_System.StealVoiceFor(*this);
  return Result::Ok;
}

// The state stays Stopping until the mixer has ended the fade and an Update has followed. A second
// call with AllowFadeOut lets a running fade go on from where it is, while Immediate cuts it
// short.
Result EventInstance::Stop(StopMode mode)
{
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  if (m_State == Stopped || m_Finished)
    return Result::Ok;
  m_State = Stopping;
  // A paused instance does not advance, so its fade would never end: it
  // stops at once.
  if (mode == Immediate || m_Paused || !(m_Description.GetDefinition().fadeOut > 0.0f))
    m_Finished = true;
  else
    m_Fading = true;
  return Result::Ok;
}

// Only sets a mark, so a one-shot may be released right after its start and still plays to its
// end. A loop goes on until it is stopped.
Result EventInstance::Release()
{
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  m_Released = true;
  return Result::Ok;
}

Result EventInstance::SetVolume(float volume)
{
  if (!std::isfinite(volume))
    return Result::InvalidParam;
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  m_Volume = volume;
  return Result::Ok;
}

Result EventInstance::GetVolume(float* volume) const
{
  if (!volume)
    return Result::InvalidHandle;
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  *volume = m_Volume;
  return Result::Ok;
}

Result EventInstance::SetPaused(bool paused)
{
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  // The mixer passes over a paused instance, so its position and fade stand still and it takes no
  // voice.
  m_Paused = paused;
  return Result::Ok;
}

Result EventInstance::GetPaused(bool* paused) const
{
  if (!paused)
    return Result::InvalidHandle;
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  *paused = m_Paused;
  return Result::Ok;
}

Result EventInstance::GetPlaybackState(PlaybackState* state) const
{
  if (!state)
    return Result::InvalidHandle;
  std::lock_guard<std::mutex> lock(m_System.Mutex());
  *state = m_State;
  return Result::Ok;
}

Result EventInstance::GetParameter(const char* name, ParameterInstance** parameter)
{
  if (!parameter)
    return Result::InvalidHandle;
  *parameter = nullptr;
  if (!name)
    return Result::NotFound;
  const auto& parameters = m_Description.GetDefinition().parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name)
    {
      *parameter = &m_ParameterHandles[i];
      return Result::Ok;
    }
  return Result::NotFound;
}

// A fading instance is in the Stopping state and still counts. One marked finished no longer does,
// even before Update has moved its state on.
bool EventInstance::IsSounding() const
{
  return m_Sound && !m_Paused && !m_Finished && m_State != Stopped;
}

float EventInstance::Gain() const
{
  const EventDefinition& definition = m_Description.GetDefinition();
  // The factors multiply: an instance volume of 0.5, an event volume of 0.8 and a volume parameter
  // at 0.5 give a gain of 0.2.
  float gain = m_Volume * definition.volume;
  for (std::size_t i = 0; i < definition.parameters.size(); ++i)
    if (definition.parameters[i].drives == ParameterDrive::Volume)
      gain *= m_ParameterValues[i];
  // A gain that is not a number would spoil the whole mix: it is silence.
  return std::isfinite(gain) ? gain : 0.0f;
}

float EventInstance::Step(int mixRate) const
{
  const EventDefinition& definition = m_Description.GetDefinition();
  float pitch = definition.pitch;
  for (std::size_t i = 0; i < definition.parameters.size(); ++i)
    if (definition.parameters[i].drives == ParameterDrive::Pitch)
      pitch *= m_ParameterValues[i];
  pitch = std::isnan(pitch) ? kMinPitch : std::clamp(pitch, kMinPitch, kMaxPitch);
  // The result is the number of sound frames to advance for each mixed frame. A 44100 Hz sound at
  // pitch 1 moves by 0.91875 in a 48000 Hz mix, and at pitch 2 by 1.8375.
  return pitch * static_cast<float>(m_Sound->rate) / static_cast<float>(mixRate);
}

void EventInstance::Mix(float* out, std::size_t frames, int mixRate, bool audible)
{
  const std::vector<float>& samples = m_Sound->frames;
  const std::size_t length = m_Sound->FrameCount();
  const bool loop = m_Description.GetDefinition().loop;
  // Without frames there is nothing to read, and the wrap of a loop would take a remainder by
  // zero.
  if (length == 0)
  {
    m_Finished = true;
    return;
  }
  const double step = Step(mixRate);
  const float gain = Gain();
  const float fadeOut = m_Description.GetDefinition().fadeOut;
  // The fade falls by equal steps for each mixed frame: a fade-out of 0.5 s at 48000 Hz takes
  // 24000 steps from 1 to 0.
  const float fadeStep = fadeOut > 0.0f ? 1.0f / (fadeOut * static_cast<float>(mixRate)) : 1.0f;
  for (std::size_t i = 0; i < frames; ++i)
  {
    if (m_Fading && m_Fade <= 0.0f)
    {
      m_Finished = true;
      return;
    }
    if (m_Position >= static_cast<double>(length))
    {
      if (!loop)
      {
        m_Finished = true;
        return;
      }
      // The remainder keeps the fraction, so a loop has no jump in time: with 100 frames, 100.25
      // becomes 0.25. One step can be longer than a short sound, which a single subtraction would
      // not bring back into range.
      m_Position = std::fmod(m_Position, static_cast<double>(length));
    }
    const auto index = static_cast<std::size_t>(m_Position);
    if (audible)
    {
      const float fraction = static_cast<float>(m_Position - static_cast<double>(index));
      // The last frame of a loop blends into the first one; that of a one-shot has no successor
      // and is blended with itself.
      std::size_t next = index + 1;
      if (next >= length)
        next = loop ? 0 : index;
      const float g = gain * m_Fade;
      for (int c = 0; c < kChannels; ++c)
      {
        const float a = samples[index * kChannels + c];
        const float b = samples[next * kChannels + c];
        // Blends linearly between two neighbouring frames: at position 10.25, samples of 0.4 and
        // 0.8 give 0.5. The result is added because all voices share the buffer.
        out[i * kChannels + c] += (a + (b - a) * fraction) * g;
      }
    }
    // The position moves on for an inaudible voice too, so it ends on time and is in the right
    // place if it becomes audible later.
    m_Position += step;
    if (m_Fading)
      m_Fade -= fadeStep;
    // A sound that has played its last frame, or faded out, ends here, so
    // that the next Update already reports it stopped.
    if ((!loop && m_Position >= static_cast<double>(length)) || (m_Fading && m_Fade <= 0.0f))
    {
      m_Finished = true;
      return;
    }
  }
}

// ---- System -----------------------------------------------------------------------

System::System(Backend backend) : m_Backend(backend) {}

System::~System()
{
  CloseOutput();
}

// The voice count and flags are set on each call, but a device that is already open is not opened
// again. The offline backend needs no device and succeeds at once.
Result System::Initialize(int maxVoices, unsigned flags)
{
  m_MaxVoices = maxVoices;
  m_Flags = flags;
  if (m_Backend != Backend::Device || m_Device != 0)
    return Result::Ok;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
  {
    m_OutputError = std::string("The audio system cannot be started: ") + SDL_GetError();
    return Result::Initialization;
  }
  m_AudioStarted = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kMixRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = kChannels;
  wanted.samples = kDeviceFrames;
  wanted.callback = &DeviceCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // With no changes allowed, SDL converts for the hardware itself, so the callback can rely on
  // stereo floats at kMixRate.
  m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (m_Device == 0)
  {
    m_OutputError = std::string("The audio device cannot be opened: ") + SDL_GetError();
    return Result::Initialization;
  }
  // SDL opens a device paused; the callback starts to run only from here.
  SDL_PauseAudioDevice(m_Device, 0);
  return Result::Ok;
}

void System::CloseOutput()
{
  if (m_Device != 0)
  {
    // Closing waits for a running callback to end, and the callback takes the mutex. Holding the
    // mutex here could therefore block for ever.
    SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
  }
  if (m_AudioStarted)
  {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_AudioStarted = false;
  }
}

// Returns the sound decoded earlier under the same name, if there is one. A failure returns null
// with its reason in m_LastError and is not remembered, so the next call tries the file again.
std::shared_ptr<const Sound> System::Decode(const std::string& fileName)
{
  const auto known = m_Sounds.find(fileName);
  if (known != m_Sounds.end())
    return known->second;

  // The sound library opens the file itself and would wait at a named pipe
  // for ever, or read a device without end: anything but a regular file is
  // refused first, by its kind.
  const Util::ReadFailure refusal = Util::CheckRegularFile(fileName);
  if (refusal.Failed() && !refusal.Missing())
  {
    m_LastError = refusal.Reason();
    return nullptr;
  }
  SF_INFO info{};
  SoundFile file;
  file.handle = sf_open(fileName.c_str(), SFM_READ, &info);
  if (!file.handle)
  {
    // There is no handle after a failed open; with null, libsndfile gives the error of that open.
    m_LastError = fileName + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1)
  {
    m_LastError = fileName + ": no sound in the file";
    return nullptr;
  }
  std::vector<float> read(static_cast<std::size_t>(info.frames) *
                          static_cast<std::size_t>(info.channels));
  const sf_count_t frames = sf_readf_float(file.handle, read.data(), info.frames);
  auto sound = std::make_shared<Sound>();
  sound->rate = info.samplerate;
  // Only the frames really read are kept, which may be fewer than the header announced.
  sound->frames.resize(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)) * kChannels);
  for (std::size_t i = 0; i < sound->FrameCount(); ++i)
  {
    // Mono is copied to both sides, and from more than two channels only the first two are used.
    // In a file of six channels, frame 2 begins at sample 12.
    const float* frame = &read[i * static_cast<std::size_t>(info.channels)];
    sound->frames[i * kChannels] = frame[0];
    sound->frames[i * kChannels + 1] = info.channels > 1 ? frame[1] : frame[0];
  }
  m_Sounds[fileName] = sound;
  return sound;
}

// The result is Ok even when events were skipped, so a caller has to look at the bank's
// GetSkipped. The system owns the bank, and the pointer handed out stays valid when more banks are
// loaded.
Result System::LoadBank(const std::string& fileName, const std::vector<EventDefinition>& events,
                        Bank** bank)
{
  if (bank)
    *bank = nullptr;
  auto made = std::make_unique<Bank>(fileName);
  for (const EventDefinition& event : events)
  {
    std::vector<std::shared_ptr<const Sound>> sounds;
    bool complete = true;
    for (const std::string& file : event.files)
    {
      std::shared_ptr<const Sound> sound = Decode(file);
      if (!sound)
      {
        // Only this event is left out; the bank's other events play.  A
        // link that leads nowhere is there, named by its kind.
        std::error_code error;
        const bool exists = std::filesystem::exists(std::filesystem::symlink_status(file, error));
        made->Skip(event.path, file, exists ? m_LastError : std::string("the file does not exist"));
        complete = false;
        break;
      }
      sounds.push_back(std::move(sound));
    }
    if (complete)
      made->Add(std::make_unique<EventDescription>(*this, event, std::move(sounds)));
  }
  if (bank)
    *bank = made.get();
  m_Banks.push_back(std::move(made));
  return Result::Ok;
}

EventInstance* System::AddInstance(const EventDescription& description)
{
  auto instance = std::make_unique<EventInstance>(*this, description);
  EventInstance* handle = instance.get();
  // The mixer walks this list on the device's thread, so it may grow only under the mutex.
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Instances.push_back(std::move(instance));
  return handle;
}

std::size_t System::RandomIndex(std::size_t count)
{
  // The count must be at least 1, or count - 1 would wrap around. The generator keeps its default
  // seed, so the draws come in the same order in each run.
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_Random);
}

Result System::Update()
{
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (const auto& instance : m_Instances)
  {
    // The finished mark is looked at before the Starting state, so an event without sound goes
    // straight to Stopped and is never reported as Playing.
    if (instance->m_Finished)
    {
      instance->m_State = Stopped;
      instance->m_Finished = false;
      instance->m_Fading = false;
    }
    else if (instance->m_State == Starting)
      instance->m_State = Playing;
  }
  // This comes after the states have moved on, so a released instance whose sound has ended is
  // freed in the same Update. One that was released without ever being started is freed here too.
  m_Instances.erase(std::remove_if(m_Instances.begin(), m_Instances.end(),
                                   [](const std::unique_ptr<EventInstance>& instance) {
                                     return instance->m_Released && instance->m_State == Stopped;
                                   }),
                    m_Instances.end());
  return Result::Ok;
}

// With two voices taken by a loop and a one-shot, a third sound ends the one-shot. The starting
// instance already looks as if it sounds, so it is left out of the count and cannot end itself. At
// most one instance is ended for each start.
void System::StealVoiceFor(const EventInstance& starting)
{
  int sounding = 0;
  EventInstance* oldest = nullptr;
  for (const auto& other : m_Instances)
  {
    if (other.get() == &starting || !other->IsSounding())
      continue;
    ++sounding;
    const bool oneShot = !other->m_Description.GetDefinition().loop;
    if (oneShot && (!oldest || other->m_StartOrder < oldest->m_StartOrder))
      oldest = other.get();
  }
  // Every voice busy: the oldest one-shot ends and the new sound takes its
  // voice; loops keep theirs.
  if (sounding >= m_MaxVoices && oldest)
    oldest->m_Finished = true;
}

std::size_t System::GetInstanceCount() const
{
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Instances.size();
}

void System::Mix(float* out, std::size_t frames)
{
  std::fill(out, out + frames * kChannels, 0.0f);
  std::lock_guard<std::mutex> lock(m_Mutex);
  int voices = 0;
  for (const auto& instance : m_Instances)
  {
    if (!instance->IsSounding())
      continue;
    // Voices are given out in the order of the list, which is the order of creation. Instances
    // beyond the count are still mixed, but only to advance.
    const bool audible = voices < m_MaxVoices;
    instance->Mix(out, frames, kMixRate, audible);
    if (audible)
      ++voices;
  }
  Limit(out, frames);
}

void System::Limit(float* out, std::size_t frames)
{
  // Instant attack, so that no frame goes beyond the ceiling; the gain then
  // comes back towards 1 smoothly.
  const float release = 1.0f - std::exp(-1.0f / (kLimiterRelease * kMixRate));
  for (std::size_t i = 0; i < frames; ++i)
  {
    float* frame = out + i * kChannels;
    float peak = 0.0f;
    for (int c = 0; c < kChannels; ++c)
    {
      // An infinite peak would bring the limiter's gain down to 0, and that gain lasts beyond this
      // frame.
      if (!std::isfinite(frame[c]))
        frame[c] = 0.0f;
      peak = std::max(peak, std::fabs(frame[c]));
    }
    // Each frame closes about 1/2400 of the gap to 1, so after 2400 frames, or 50 ms, some 37
    // percent of it is left. The gain is a member so that it runs on smoothly from one block to
    // the next.
    m_LimiterGain += (1.0f - m_LimiterGain) * release;
    // A peak of 2.0 at full gain sets the gain to 0.49, which puts that frame at 0.98. Both
    // channels share one gain, so the stereo balance is kept.
    if (peak * m_LimiterGain > kLimiterCeiling)
      m_LimiterGain = kLimiterCeiling / peak;
    for (int c = 0; c < kChannels; ++c)
      frame[c] = std::clamp(frame[c] * m_LimiterGain, -1.0f, 1.0f);
  }
}

void System::Render(double seconds)
{
  // With an open device the callback does the mixing; mixing here as well would advance the sounds
  // twice.
  if (m_Device != 0 || seconds <= 0.0)
    return;
  // Carrying the fraction keeps short calls from losing time: 480.48 frames a call give 480, 480
  // and then 481.
  m_RenderCarry += seconds * kMixRate;
  const auto frames = static_cast<std::size_t>(m_RenderCarry);
  m_RenderCarry -= static_cast<double>(frames);
  m_Scratch.resize(frames * kChannels);
  Mix(m_Scratch.data(), frames);
  if (m_Backend == Backend::Offline)
    m_Rendered.insert(m_Rendered.end(), m_Scratch.begin(), m_Scratch.end());
}

bool System::WriteRendered(const std::string& fileName) const
{
  // Only a regular file is replaced: a named pipe or a device in its place
  // is left alone.  The mix goes into a fresh temporary file beside it
  // (made exclusively, so it opens nothing that stood there) renamed over
  // it once whole.
  if (Util::WriteRefusal(fileName))
    return false;
  int descriptor = -1;
  const std::string temporary = Util::CreateTemporaryBeside(fileName, descriptor);
  if (temporary.empty())
    return false;
  SF_INFO info{};
  info.samplerate = kMixRate;
  info.channels = kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  bool written = false;
  {
    // The block closes the sound file before the rename, so the WAV file is complete when it takes
    // its final name.
    SoundFile file;
    file.handle = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(m_Rendered.size() / kChannels);
    written = file.handle && sf_writef_float(file.handle, m_Rendered.data(), frames) == frames;
    if (!file.handle)
      ::close(descriptor);
  }
  std::error_code error;
  // The target is checked again, as it may have changed while the mix was being written.
  if (written && !Util::WriteRefusal(fileName))
    std::filesystem::rename(temporary, fileName, error);
  else
    written = false;
  // After a failed write or rename only the temporary file is removed; what stood under the final
  // name stays.
  if (!written || error)
    std::remove(temporary.c_str());
  return written && !error;
}
}
}
