#pragma once
#include <string>

namespace Meta
{
class Data;
}

// The user settings kept in "Settings.txt" in the application-data folder.
// The settings themselves (window mode, resolution, volumes) are added by
// their owners; until they exist, loading and saving have nothing to do.
class Settings
{
public:
  static Settings& Get();
  // Destroys the settings object (shutdown).
  static void Destroy();

  Settings() = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  virtual ~Settings() = default;
  virtual const Meta::Data* GetType() const;

  void LoadSettings(const std::string& fileName);
  void SaveSettings(const std::string& fileName);
};
