#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// The sound library of the program: a system of a fixed number of voices,
// banks of event descriptions ("event:/..." paths with their sound files and
// properties), and event instances that play them.  One mixer adds the voices
// into a stereo stream; it feeds either the audio device (SDL2 callback
// thread) or an offline renderer that mixes a given time into memory.
//
// Threads: every call is made on the main thread.  The device callback mixes
// under the system's mutex, which every call that changes what is heard
// takes as well.  Instances report the end of their sound through their
// playback state only after the next Update, which moves the states on.
namespace Platform
{
namespace Audio
{
enum class Result
{
  Ok,
  FileNotFound,
  FileBad,
  NotFound,
  InvalidHandle,
  Initialization,
  InvalidParam,
};
const char* ErrorString(Result result);

// The playback states; 2 is the stopped state.
enum PlaybackState : int
{
  Playing = 0,
  Sustaining = 1,
  Stopped = 2,
  Starting = 3,
  Stopping = 4,
};

enum StopMode : int
{
  AllowFadeOut = 0,
  Immediate = 1,
};

// What a parameter's value changes: nothing, or a factor on the volume or on
// the pitch of the instance.
enum class ParameterDrive
{
  None,
  Volume,
  Pitch,
};

struct ParameterDefinition
{
  std::string name;
  float min = 0.0f;
  float max = 1.0f;
  float defaultValue = 0.0f;
  ParameterDrive drives = ParameterDrive::None;
};

// One event of a bank as the bank file describes it; files are full paths.
struct EventDefinition
{
  std::string path;
  std::vector<std::string> files;
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  float fadeOut = 0.0f;
  std::vector<ParameterDefinition> parameters;
};

enum class Backend
{
  Device,  // the audio device through SDL2; silent (mixed and dropped) without one
  Offline, // mixed into memory by Render
};

class System;
class EventInstance;

// Decoded samples of one sound file: stereo frames at the file's rate.
struct Sound
{
  std::vector<float> frames; // interleaved left, right
  int rate = 0;
  std::size_t FrameCount() const { return frames.size() / 2; }
};

class EventDescription
{
public:
  EventDescription(System& system, EventDefinition definition,
                   std::vector<std::shared_ptr<const Sound>> sounds);
  EventDescription(const EventDescription&) = delete;
  EventDescription& operator=(const EventDescription&) = delete;

  // The path as a zero-terminated text in a buffer of `size` characters;
  // `retrieved` gets the length written including the terminator.
  Result GetPath(char* buffer, int size, int* retrieved) const;
  // A new instance in the stopped state, owned by the system.
  Result CreateInstance(EventInstance** instance);

  const EventDefinition& GetDefinition() const { return m_Definition; }
  const std::vector<std::shared_ptr<const Sound>>& GetSounds() const { return m_Sounds; }

private:
  System& m_System;
  EventDefinition m_Definition;
  std::vector<std::shared_ptr<const Sound>> m_Sounds;
};

class Bank
{
public:
  explicit Bank(std::string fileName) : m_FileName(std::move(fileName)) {}
  Bank(const Bank&) = delete;
  Bank& operator=(const Bank&) = delete;

  Result GetEventCount(int* count) const;
  // Fills up to `capacity` description pointers, in the bank's order.
  Result GetEventList(EventDescription** array, int capacity, int* count) const;

  // An event left out of the bank because one of its files cannot be
  // decoded: the event's path, the file and why.
  struct SkippedEvent
  {
    std::string event;
    std::string file;
    std::string reason;
  };

  const std::string& GetFileName() const { return m_FileName; }
  void Add(std::unique_ptr<EventDescription> description);
  void Skip(const std::string& event, const std::string& file, const std::string& reason);
  const std::vector<SkippedEvent>& GetSkipped() const { return m_Skipped; }

private:
  std::string m_FileName;
  std::vector<SkippedEvent> m_Skipped;
  std::vector<std::unique_ptr<EventDescription>> m_Events;
};

// A named parameter of one instance.
class ParameterInstance
{
public:
  ParameterInstance(EventInstance& instance, std::size_t index)
    : m_Instance(instance), m_Index(index)
  {
  }
  // The value, clamped to the parameter's range.
  Result SetValue(float value);
  Result GetValue(float* value) const;

private:
  EventInstance& m_Instance;
  std::size_t m_Index;
};

class EventInstance
{
public:
  EventInstance(System& system, const EventDescription& description);
  EventInstance(const EventInstance&) = delete;
  EventInstance& operator=(const EventInstance&) = delete;

  // Plays from the beginning (a new file is chosen when there are several);
  // on a playing instance it starts over.
  Result Start();
  // AllowFadeOut lets the event's fade-out play; Immediate ends it at once.
  Result Stop(StopMode mode);
  // The instance is freed by the Update after it has stopped; the caller no
  // longer uses the handle.
  Result Release();
  Result SetVolume(float volume);
  Result GetVolume(float* volume) const;
  Result SetPaused(bool paused);
  Result GetPaused(bool* paused) const;
  Result GetPlaybackState(PlaybackState* state) const;
  // The parameter of that name, or NotFound and null.
  Result GetParameter(const char* name, ParameterInstance** parameter);

  const EventDescription& GetDescription() const { return m_Description; }

private:
  friend class System;
  friend class ParameterInstance;

  // Mixes `frames` stereo frames into `out` (audible) or only advances
  // (a voice beyond the system's count); called under the system's mutex.
  void Mix(float* out, std::size_t frames, int mixRate, bool audible);
  bool IsSounding() const;
  float Gain() const;
  float Step(int mixRate) const;

  System& m_System;
  const EventDescription& m_Description;
  std::vector<ParameterInstance> m_ParameterHandles;
  std::vector<float> m_ParameterValues;
  const Sound* m_Sound = nullptr;
  double m_Position = 0.0;
  float m_Volume = 1.0f;
  float m_Fade = 1.0f;
  PlaybackState m_State = Stopped;
  // When it last started, counted in starts of the system: the oldest
  // one-shot gives its voice up first.
  std::uint64_t m_StartOrder = 0;
  bool m_Paused = false;
  bool m_Fading = false;
  bool m_Finished = false;
  bool m_Released = false;
};

class System
{
public:
  static constexpr int kMixRate = 48000;

  explicit System(Backend backend);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Opens the output with `maxVoices` voices.  A sound started while every
  // voice is busy takes the voice of the one-shot that started first (when
  // only loops sound, the new one plays on silently).  The mix passes a
  // limiter that keeps it within full scale.  A device that cannot be opened leaves the system
  // silent; the reason is in GetOutputError.
  Result Initialize(int maxVoices, unsigned flags);
  // Makes a bank of the events: each event's files are decoded now.  An
  // event with a file that cannot be decoded is left out of the bank and
  // listed in its GetSkipped; the other events are in it.
  Result LoadBank(const std::string& fileName, const std::vector<EventDefinition>& events,
                  Bank** bank);
  // Moves the instances' states on: ended sounds become stopped, started
  // ones playing, and released instances that have stopped are freed.
  Result Update();
  // Offline: mixes `seconds` of sound and appends it to the rendered stream
  // (the fraction of a frame left over is carried to the next call).  With
  // the device backend and no device, mixes the time and drops it, so that
  // sounds still end.  With a device it does nothing.
  void Render(double seconds);
  // Closes the device; nothing is heard afterwards.
  void CloseOutput();

  // The rendered stream: interleaved stereo frames at kMixRate.
  const std::vector<float>& GetRendered() const { return m_Rendered; }
  void ClearRendered() { m_Rendered.clear(); }
  // Writes the rendered stream as a 32-bit float WAV file.
  bool WriteRendered(const std::string& fileName) const;

  Backend GetBackend() const { return m_Backend; }
  unsigned GetFlags() const { return m_Flags; }
  int GetMaxVoices() const { return m_MaxVoices; }
  const std::string& GetOutputError() const { return m_OutputError; }
  const std::string& GetLastError() const { return m_LastError; }
  std::size_t GetInstanceCount() const;

  // The device callback's work: mixes `frames` frames into `out`.
  void Mix(float* out, std::size_t frames);

private:
  friend class EventDescription;
  friend class EventInstance;
  friend class ParameterInstance;

  EventInstance* AddInstance(const EventDescription& description);
  // Under the mutex: ends the oldest sounding one-shot when every voice is
  // taken by other instances.
  void StealVoiceFor(const EventInstance& starting);
  // The master limiter over `frames` mixed frames.
  void Limit(float* out, std::size_t frames);
  std::shared_ptr<const Sound> Decode(const std::string& fileName);
  std::mutex& Mutex() { return m_Mutex; }
  std::size_t RandomIndex(std::size_t count);

  Backend m_Backend;
  unsigned m_Flags = 0;
  int m_MaxVoices = 32;
  std::uint32_t m_Device = 0;
  bool m_AudioStarted = false;
  std::string m_OutputError;
  std::string m_LastError;
  mutable std::mutex m_Mutex;
  std::vector<std::unique_ptr<Bank>> m_Banks;
  std::map<std::string, std::shared_ptr<const Sound>> m_Sounds;
  std::vector<std::unique_ptr<EventInstance>> m_Instances;
  std::vector<float> m_Scratch;
  std::vector<float> m_Rendered;
  double m_RenderCarry = 0.0;
  std::uint64_t m_Starts = 0;
  float m_LimiterGain = 1.0f;
  std::mt19937 m_Random;
};
}
}
