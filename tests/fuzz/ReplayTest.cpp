// Replays every stored input of every fuzz target: the corpus each target
// was fuzzed from (tests/fuzz/corpus/<target>/) and the reproducers of what
// fuzzing found (tests/fuzz/crashes/<target>/).  A target that crashes,
// hangs or breaks one of its checks on a stored input fails here, in the
// ordinary build, without a fuzzer.
#include "fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

// The stored inputs of a target, in name order; files whose names start
// with "." (such as the ".keep" of an empty folder) are not inputs.
std::vector<fs::path> StoredInputs(const std::string& target)
{
  std::vector<fs::path> inputs;
  for (const char* kind : {"corpus", "crashes"})
  {
    const fs::path folder = fs::path(EMBERHOLLOW_TEST_DIR) / kind / target;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      if (it->is_regular_file() && it->path().filename().string().rfind('.', 0) != 0)
        inputs.push_back(it->path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<std::string> TargetNames()
{
  std::vector<std::string> names;
  for (const Fuzz::Target& target : Fuzz::Targets())
    names.push_back(target.name);
  std::sort(names.begin(), names.end());
  return names;
}

class FuzzReplay : public testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplay, EveryStoredInputRunsCleanly)
{
  Fuzz::Setup();
  const auto target = std::find_if(Fuzz::Targets().begin(), Fuzz::Targets().end(),
                                   [](const Fuzz::Target& t) { return t.name == GetParam(); });
  ASSERT_NE(target, Fuzz::Targets().end());
  const std::vector<fs::path> inputs = StoredInputs(GetParam());
  // Every target is fuzzed from a corpus kept beside it.
  EXPECT_FALSE(inputs.empty()) << "no corpus for " << GetParam();
  for (const fs::path& input : inputs)
  {
    SCOPED_TRACE(input.string());
    Fuzz::SetCurrentInput(input.string());
    const std::string bytes = Fuzz::ReadBytes(input.string());
    target->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  Fuzz::SetCurrentInput(std::string());
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(TargetNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });
}
