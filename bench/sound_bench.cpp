// Offline mixing of 32 voices: the real-time factor, seconds of sound mixed
// per second of time (above 1 the mixer keeps up with the device), beside the
// same figure for one voice in the same run.
#include "platform/Audio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kBlockSeconds = 1.0 / 60.0;

// A system with `voices` looping instances of a one-second tone at a rate
// other than the mixer's (so every voice resamples), each at its own pitch.
void MixVoices(benchmark::State& state)
{
  const int voices = static_cast<int>(state.range(0));
  Platform::Audio::System system(Platform::Audio::Backend::Offline);
  system.Initialize(32, 0);

  Platform::Audio::EventDefinition event;
  event.path = "event:/Tone";
  event.loop = true;
  event.parameters.push_back({"Pitch", 0.5f, 2.0f, 1.0f, Platform::Audio::ParameterDrive::Pitch});
  // The sound is made in memory rather than decoded from a file.
  auto sound = std::make_shared<Platform::Audio::Sound>();
  sound->rate = 44100;
  sound->frames.resize(2 * 44100);
  for (std::size_t i = 0; i < sound->FrameCount(); ++i)
    sound->frames[2 * i] = sound->frames[2 * i + 1] =
      0.2f * static_cast<float>(std::sin(static_cast<double>(i) * 0.0627));
  Platform::Audio::EventDescription description(system, event, {sound});

  for (int v = 0; v < voices; ++v)
  {
    Platform::Audio::EventInstance* instance = nullptr;
    description.CreateInstance(&instance);
    Platform::Audio::ParameterInstance* pitch = nullptr;
    instance->GetParameter("Pitch", &pitch);
    pitch->SetValue(0.75f + 0.02f * static_cast<float>(v));
    instance->SetVolume(0.03f);
    instance->Start();
  }

  double seconds = 0.0;
  for (auto _ : state)
  {
    system.Render(kBlockSeconds);
    system.Update();
    system.ClearRendered();
    seconds += kBlockSeconds;
  }
  state.counters["real-time factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(MixVoices)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
