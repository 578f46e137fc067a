// The input replay writer: the frames of any replay, recorded again, give a
// file that plays back the same frames, and recording those again gives the
// same bytes.
#include "fuzz/FuzzTarget.h"

#include "input/InputRecorder.h"

#include <vector>

namespace
{
std::vector<FrameRecord> Play(const std::string& path)
{
  std::vector<FrameRecord> frames;
  InputRecorder recorder;
  try
  {
    recorder.StartPlayback(path);
  }
  catch (const InputRecorder::ReplayError&)
  {
    return frames; // no whole block: no frames
  }
  while (recorder.IsPlayback())
  {
    if (recorder.GetFrameIndex() == 0 && !recorder.ReadBlock())
      break;
    frames.push_back(recorder.CurrentRecord());
    recorder.Advance();
  }
  recorder.Stop();
  return frames;
}

void Record(const std::string& path, const std::vector<FrameRecord>& frames)
{
  InputRecorder recorder;
  recorder.StartRecording(path);
  for (const FrameRecord& frame : frames)
  {
    recorder.CurrentRecord() = frame;
    recorder.Advance();
  }
  recorder.Stop();
}
}

EH_FUZZ_TARGET(input_replay_roundtrip)
{
  Fuzz::Setup();
  static const std::string input = Fuzz::ScratchPath("roundtrip-in.replay");
  static const std::string first = Fuzz::ScratchPath("roundtrip-1.replay");
  static const std::string second = Fuzz::ScratchPath("roundtrip-2.replay");
  Fuzz::WriteBytes(input, data, size);
  const std::vector<FrameRecord> frames = Play(input);
  Record(first, frames);
  const std::vector<FrameRecord> back = Play(first);
  FUZZ_CHECK(back == frames, "the recorded replay plays back other frames");
  Record(second, back);
  FUZZ_CHECK(Fuzz::ReadBytes(first) == Fuzz::ReadBytes(second), "the second recording differs");
}
