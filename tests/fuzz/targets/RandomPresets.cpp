// "RandomPresets.txt": the editor's random presets, read, written and read
// again; the second reading lists the same presets with the same values.
#include "fuzz/FuzzTarget.h"

#include "editor/RandomWindow.h"

EH_FUZZ_TARGET(random_presets)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/RandomPresets.txt");
  Fuzz::WriteBytes(path, data, size);
  RandomWindow window;
  window.LoadPresets(path);
  const std::vector<std::string> listed = window.GetListedNames();
  FUZZ_CHECK(!listed.empty(), "the list is never empty after loading");
  FUZZ_CHECK(window.GetPresets().count(window.GetPresetName()) == 1,
             "the current preset is one of the presets");
  window.SavePresets();
  const std::string written = Fuzz::ReadBytes(path);
  RandomWindow again;
  again.LoadPresets(path);
  again.SavePresets();
  FUZZ_CHECK(Fuzz::ReadBytes(path) == written, "saving what was saved changes no byte");
}
