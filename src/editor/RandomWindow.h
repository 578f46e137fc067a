#pragma once
#include "editor/EditorWindow.h"
#include "editor/RandomPreset.h"

#include <map>
#include <string>
#include <vector>

class GameObject;

// The "Random" editor window: named random presets, kept in
// "RandomPresets.txt" in the data folder, edited here; while "Active" is
// ticked, the current preset varies every object the room editor places
// from an archetype (RandomizeObject).
class RandomWindow : public EditorWindow
{
public:
  RandomWindow();
  ~RandomWindow() override;

  void Draw() override;
  const Meta::Data* GetType() const override;

  // Reads the presets file of the data folder (kept as the path "Save"
  // writes); without a readable file, or with no preset in it, the list
  // holds one default preset under the empty name.
  void LoadPresets();
  // Reads presets from a file at the path, which "Save" then writes.
  void LoadPresets(const std::string& path);
  // Writes every preset with a name, in ascending byte order of the names;
  // false when the file could not be written (it is left as it was).
  bool SavePresets() const;

  // Applies the current preset to the object while "Active" is ticked.
  void RandomizeObject(GameObject* object) const;
  // Makes the preset of the name current, adding a default one under the
  // name when there is none (the list is left alone).
  void SetCurrentPreset(const std::string& name);
  // Adds a default preset under the empty name, lists it and makes it current.
  void CreateDefaultPreset();

  // The button actions as "Yes" runs them, with the name typed and the
  // index selected when the button was pressed.  "New", "Copy" and "Rename"
  // do nothing when the name is taken.
  void NewPreset(const std::string& name);
  void CopyPreset(const std::string& from, const std::string& name);
  void RenamePreset(const std::string& from, int index, const std::string& name);
  void DeletePreset(const std::string& name, int index);
  void SelectPreset(int index);

  // The draws of one setting for a current value.
  static Math::Quaternion RandomizeRotation(const RandomSetting<Math::Quaternion>& setting,
                                            const Math::Quaternion& current);
  static Math::Vector3D RandomizeScale(const RandomSetting<Math::Vector3D>& setting,
                                       const Math::Vector3D& current);
  static Math::Color RandomizeColor(const RandomSetting<Math::Color>& setting,
                                    const Math::Color& current);

  bool IsActive() const { return m_Active; }
  void SetActive(bool active) { m_Active = active; }
  int GetSelectedPreset() const { return m_SelectedPreset; }
  const std::string& GetPresetName() const { return m_PresetName; }
  void SetPresetName(const std::string& name) { m_PresetName = name; }
  RandomPreset& GetCurrentPreset() { return *m_CurrentPreset; }
  const std::map<std::string, RandomPreset>& GetPresets() const { return m_Presets; }
  // The names of the "Presets" list, in list order.
  std::vector<std::string> GetListedNames() const;
  const std::string& GetPresetsPath() const { return m_PresetsPath; }

private:
  bool HasPreset(const std::string& name) const { return m_Presets.count(name) != 0; }
  // Adds the name's entry to the list (pointing at the stored key).
  void ListName(const std::string& name);
  // Keeps the selection within the list and makes its preset current.
  void TakeSelection();
  void DrawButtons();
  void DrawSettings();

  bool m_Active = false;
  std::vector<const char*> m_PresetNames;
  int m_SelectedPreset = 0;
  std::string m_PresetName;
  RandomPreset* m_CurrentPreset = nullptr;
  std::map<std::string, RandomPreset> m_Presets;
  std::string m_PresetsPath;
};
