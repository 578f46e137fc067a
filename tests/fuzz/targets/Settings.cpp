// "Settings.txt": read into settings of each value kind the program's own
// settings use, then written complete; reading the written file again gives
// the same file.
#include "fuzz/FuzzTarget.h"

#include "core/Files.h"
#include "engine/Settings.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <filesystem>

namespace
{
// Stand-in owners of settings: a volume, a flag and a resolution index.
class SettingsOwner
{
public:
  float GetVolume() const { return volume; }
  void SetVolume(float value) { volume = value; }
  bool GetMute() const { return mute; }
  void SetMute(bool value) { mute = value; }
  unsigned GetResolution() const { return resolution; }
  void SetResolution(unsigned value) { resolution = value; }

  float volume = 0.5f;
  bool mute = false;
  unsigned resolution = 0xFFFFFFFFu;
};

template <class T>
Meta::Property* AddProperty(const std::string& name, T (SettingsOwner::*get)() const,
                            void (SettingsOwner::*set)(T))
{
  Meta::Data& record = Meta::TypeOf<SettingsOwner>();
  if (Meta::Property* known = record.GetProperty(name))
    return known;
  Meta::Property& property =
    record.AddProperty(Meta::Property_class<SettingsOwner, T, T>::Create(name, get, set));
  property.SetSerialize();
  return &property;
}

SettingsOwner& Owner()
{
  static SettingsOwner owner;
  static const bool added = [] {
    Settings& settings = Settings::Get();
    settings.AddSetting(
      "MusicVolume", &owner,
      AddProperty("MusicVolume", &SettingsOwner::GetVolume, &SettingsOwner::SetVolume));
    settings.AddSetting("MusicMute", &owner,
                        AddProperty("MusicMute", &SettingsOwner::GetMute, &SettingsOwner::SetMute));
    settings.AddSetting(
      "Resolution", &owner,
      AddProperty("Resolution", &SettingsOwner::GetResolution, &SettingsOwner::SetResolution));
    return true;
  }();
  (void)added;
  return owner;
}
}

EH_FUZZ_TARGET(settings)
{
  Fuzz::Setup();
  SettingsOwner& owner = Owner();
  owner = SettingsOwner();
  const std::string path = Util::GetAppDataDirectory() + "Settings.txt";
  Fuzz::WriteBytes(path, data, size);
  Settings::Get().LoadSettings();
  const std::string written = Fuzz::ReadBytes(path);
  // The written file reads whole and writes itself again unchanged.
  Settings::Get().LoadSettings();
  FUZZ_CHECK(Fuzz::ReadBytes(path) == written,
             "the settings file changed on its second read:\n" + written);
  // Backups of unreadable files would pile up over a long run.
  std::error_code ignored;
  std::filesystem::remove_all(Util::GetAppDataDirectory() + "Backup", ignored);
}
