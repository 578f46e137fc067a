// Sound bank files: the events with their files, loop flags, volumes,
// pitches, fades and parameters.
#include "fuzz/FuzzTarget.h"

#include "sound/SoundBank.h"

EH_FUZZ_TARGET(sound_bank)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/Banks/Fuzzed.bank");
  Fuzz::WriteBytes(path, data, size);
  std::vector<Platform::Audio::EventDefinition> events;
  std::string problem;
  const bool read = ReadSoundBank(path, events, problem);
  FUZZ_CHECK(read || events.empty(), "a failed bank still returned events");
  FUZZ_CHECK(read || !problem.empty(), "a failed bank gave no reason");
}
