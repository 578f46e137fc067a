// Animation files ("vba"): clips, tracks per bone name and their keys.
#include "fuzz/FuzzTarget.h"

#include "graphics/AnimationSet.h"

EH_FUZZ_TARGET(animation)
{
  Fuzz::Setup();
  GlobalAnimationSet set;
  std::string error;
  const bool read = GlobalAnimationSet::Read(data, size, set, error);
  FUZZ_CHECK(read || set.clips.empty(), "a failed animation file kept clips");
  FUZZ_CHECK(read || !error.empty(), "a failed animation file gave no reason");
}
