// "RandomPresets.txt": the editor's random presets, read, saved and read
// again.  A file that does not read whole is never rewritten; what is saved
// of one that does reads back whole with the same presets, and saving that
// again changes no byte.
#include "fuzz/FuzzTarget.h"

#include "editor/RandomWindow.h"

#include <algorithm>

namespace
{
// The names of the presets that Save writes (those with a name), sorted.
std::vector<std::string> SavedNames(const RandomWindow& window)
{
  std::vector<std::string> names;
  for (const auto& entry : window.GetPresets())
    if (!entry.first.empty())
      names.push_back(entry.first);
  return names;
}

// The text with its control bytes as escapes, for a failure's message.
std::string Shown(const std::string& text)
{
  std::string shown;
  for (const char c : text)
  {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n')
      shown += "\\n\n";
    else if (byte < 0x20 || byte == 0x7F)
    {
      const char digits[] = "0123456789abcdef";
      shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
    }
    else
      shown += c;
  }
  return shown;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
  std::sort(names.begin(), names.end());
  return names;
}
}

EH_FUZZ_TARGET(random_presets)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/RandomPresets.txt");
  const std::string input(reinterpret_cast<const char*>(data), size);
  Fuzz::WriteBytes(path, data, size);
  RandomWindow window;
  window.LoadPresets(path);
  const std::vector<std::string> listed = window.GetListedNames();
  FUZZ_CHECK(!listed.empty(), "the list is never empty after loading");
  FUZZ_CHECK(window.GetPresets().count(window.GetPresetName()) == 1,
             "the current preset is one of the presets");
  std::vector<std::string> keys;
  for (const auto& entry : window.GetPresets())
    keys.push_back(entry.first);
  FUZZ_CHECK(Sorted(listed) == keys, "every preset read is listed once, under its whole name");
  FUZZ_CHECK(
    std::none_of(keys.begin(), keys.end(),
                 [](const std::string& key) { return key.find("//") != std::string::npos; }),
    "a word holding \"//\" is a comment, never a preset's name");

  if (!window.IsReadWhole())
  {
    FUZZ_CHECK(!window.SavePresets() && Fuzz::ReadBytes(path) == input,
               "a file that did not read whole is left as it was");
    return;
  }
  // What "Save" writes (its backup and atomic write are tested elsewhere;
  // here they would only slow every run down).
  const std::string written = window.GetPresetsText();
  Fuzz::WriteBytes(path, reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
  RandomWindow again;
  again.LoadPresets(path);
  FUZZ_CHECK(again.IsReadWhole(), "the saved file reads whole:\n" + written);
  FUZZ_CHECK(SavedNames(again) == SavedNames(window), "the saved file holds the same presets");
  FUZZ_CHECK(again.GetPresetsText() == written, "saving what was saved changes no byte:\n" +
                                                  Shown(written) + "\n-- then --\n" +
                                                  Shown(again.GetPresetsText()));
}
