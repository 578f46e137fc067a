// The input replay reader: blocks of frame records read and played back
// until the file ends or a block is cut short; a file without a whole block
// is refused.
#include "fuzz/FuzzTarget.h"

#include "input/InputRecorder.h"

EH_FUZZ_TARGET(input_replay)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("fuzzed.replay");
  Fuzz::WriteBytes(path, data, size);
  InputRecorder recorder;
  try
  {
    recorder.StartPlayback(path);
  }
  catch (const InputRecorder::ReplayError&)
  {
    FUZZ_CHECK(size < InputRecorder::kBlockSize, "a replay of a whole block is refused");
    return;
  }
  const auto message = [](std::uint32_t, Platform::WPARAM, Platform::LPARAM) {};
  const auto key = [](int) {};
  // A replay of n blocks plays n * 300 frames and then turns playback off.
  // As the window's frame does: a block at each block's first frame.
  while (recorder.IsPlayback())
  {
    if (recorder.GetFrameIndex() == 0 && !recorder.ReadBlock())
      break;
    recorder.PlayFrame(message, key);
    recorder.Advance();
  }
  recorder.Stop();
}
