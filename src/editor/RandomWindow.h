#pragma once
#include "core/SeenBytes.h"
#include "editor/EditorWindow.h"
#include "editor/NameFault.h"
#include "editor/PresetBlock.h"
#include "editor/RandomPreset.h"

#include <map>
#include <optional>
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
  // holds one default preset under the empty name.  What stands between
  // the presets is kept as the file holds it: the lines above the first
  // preset (the whole of a file without one) as the file's own, the lines
  // above each other preset (blank lines, comment lines: "//" in a word
  // starts one, to the end of its line) with that preset, the rest of the
  // line of its block's "}" (blanks, a comment) with it too, and what
  // follows the last preset; so are the file's line ends (CR LF when most
  // of its lines end so).  A name the file gives twice is one preset, listed
  // once: the reader reads its second block into the preset the first gave
  // (PresetBlock::Compose), and each block is kept in its place.  A file
  // that does not read whole (an entry the reader reported, a block cut
  // short) is reported with its file and line; the presets read so far are
  // kept, and Save leaves the file alone.  The file is watched from then
  // on: changed on disk (a pull, another editor, another game), it is read
  // again when the presets hold no unsaved changes, and the editor asks
  // first when they do ("Keep Changes" or "Load File").
  void LoadPresets();
  // Reads presets from a file at the path, which "Save" then writes.
  void LoadPresets(const std::string& path);
  // Reads the presets file again, the same preset selected when it is
  // still there.
  void ReadPresetsAgain();
  // The person chose to keep the presets' changes over what the file holds
  // now: the next Save writes over it and says so.
  void KeepChangesOverFile();
  // False when the presets file was there but did not read whole.
  bool IsReadWhole() const { return m_ReadProblem.empty(); }
  // The text Save writes: the lines above the file's first preset, every
  // preset with a name, each with the lines kept above it and the rest of
  // its last line, then what followed the last preset, in the file's line
  // ends.  The presets the file holds keep their places (one given a new
  // name too); a preset made since takes its place in ascending byte order
  // of the names, after the last preset whose name comes before its own (so
  // a file in that order stays in it), below the file's leading lines.  A
  // preset read from the file keeps its blocks as the file holds them,
  // entries in the file's order, with only what changed written anew where
  // the reader takes it from (PresetBlock::Compose); where a change cannot
  // be written so, the preset is written whole in its first place, the
  // lines above all its blocks above it.  A copy starts from the block of
  // the preset it copies when the file gives that one block.  So a file is
  // written as it was but for what changed.
  std::string GetPresetsText() const;
  // Writes the presets file after a backup of the one there.  Without a
  // change since the file was read or last written, and when the file
  // already holds the text, it is neither backed up nor written.  Refused
  // with an ERROR, leaving the file as it was, when the file did not read
  // whole, when a preset's name would not read back, when the file holds
  // other bytes than the window last read or wrote (another program or
  // game saved it since, unless the person kept the changes over it: the
  // save then says that it wrote over that text), when the backup fails or
  // when the file cannot be written; the presets stay as they are.
  bool SavePresets();
  // Whether the presets hold changes that their file does not: the text
  // Save writes differs from the one the file holds as far as the window
  // knows (as read or last written), or, where it knows none (no file, or
  // one not read whole), from the text of the presets as they were read.
  bool HasUnsavedChanges() const;

  // Applies the current preset to the object while "Active" is ticked.
  void RandomizeObject(GameObject* object) const;
  // Makes the preset of the name current, adding a default one under the
  // name when there is none (the list is left alone).
  void SetCurrentPreset(const std::string& name);
  // Adds a default preset under the empty name, lists it and makes it current.
  void CreateDefaultPreset();

  // Why a preset cannot be given the name: the name rule
  // (Util::NameRefusal), or a preset of that name; empty when it can.
  // "New", "Copy" and "Rename" say it under their buttons instead
  // of asking.
  std::string NameRefusal(const std::string& name) const;
  // Why the name in the "Preset Name" field was refused, shown under the buttons;
  // empty when nothing is shown.
  const std::string& GetNameFault() const { return m_NameFault.Reason(); }
  // Why the last "Save" of the window's button left the file as it was (its
  // ERROR, logged and said under the buttons instead of asked in a box);
  // empty when nothing is shown.
  const std::string& GetSaveFault() const { return m_SaveFault.Reason(); }

  // The button actions as "Yes" runs them, with the name typed and the
  // index selected when the button was pressed.  "New", "Copy" and "Rename"
  // do nothing when the name is taken.
  void NewPreset(const std::string& name);
  void CopyPreset(const std::string& from, const std::string& name);
  void RenamePreset(const std::string& from, int index, const std::string& name);
  void DeletePreset(const std::string& name, int index);
  void SelectPreset(int index);

  // The draws of one setting for a current value.  The base is the current
  // value, or in Group mode an entry of the group (the current value when
  // the group is empty); Range mode varies it by offsets drawn between minus
  // and plus the range (a rotation is turned further by the offset angles; a
  // colour's red, green and blue vary, its alpha stays the base's).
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
  // The whole name of the list's entry: the key it points at, so that a
  // name holding a NUL byte is not cut short at it.
  const std::string& ListedName(std::size_t index) const;
  // Where the list shows the preset of the name: at the remembered index
  // when it still does, else wherever it moved; -1 when it is not listed.
  int Locate(const std::string& name, int index) const;
  // Keeps the selection within the list and makes its preset current.
  void TakeSelection();
  // The names of the presets Save writes, in the order it writes them: a
  // name the file gives twice stands there twice.
  std::vector<std::string> WrittenOrder() const;
  // The text of the preset in each of its places in that order (the lines
  // above, the name, the block, the rest of the last line and its end); a
  // preset written whole has it all in its first place.
  std::vector<std::string> WrittenPreset(const std::string& name) const;
  void DrawButtons();
  void DrawSettings();
  // "Save" as its button runs it: a refusal is said under the buttons, and
  // a file saved since is offered to be read again.
  void SaveFromButton();
  // The watch of the presets file (re)made for the path.
  void Watch(const std::string& path);
  // The watcher's callback: reads the file again, or asks first.
  void FileChanged(const std::string& path);
  // Shows why the name is refused when it is; true then.
  bool Refused(const std::string& name);

  bool m_Active = false;
  std::vector<const char*> m_PresetNames;
  int m_SelectedPreset = 0;
  std::string m_PresetName;
  RandomPreset* m_CurrentPreset = nullptr;
  std::map<std::string, RandomPreset> m_Presets;
  std::string m_PresetsPath;
  // One block of a preset as the file holds it: the lines above its name,
  // the block as read (none for a block that would not read the same before
  // another name), and the rest of the line of its "}" (without the line
  // end).
  struct KeptBlock
  {
    std::string above;
    std::optional<PresetBlock> block;
    std::string lineEnd;
  };
  // By the presets' names: the blocks the file gives each, in the file's
  // order, and for a copy its source's block.
  std::map<std::string, std::vector<KeptBlock>> m_Kept;
  // The lines above the file's first preset, to its last line end (the
  // whole text of a file without a preset): they stay at the top.
  std::string m_Head;
  // What follows the last preset's line in the file.
  std::string m_Trailing;
  // The file's lines end in CR LF.
  bool m_CrLf = false;
  // The names of the presets the file holds, in the file's order, once
  // for each block (one given a new name under its new name).
  std::vector<std::string> m_FileOrder;
  // The text the file holds as far as the window knows: the presets as read
  // (when the file read whole) or as last written; none before either.
  std::optional<std::string> m_SavedText;
  // The text of the presets as they were read (whole or not).
  std::string m_ReadText;
  // Why the presets file did not read whole, with its file and line; empty
  // when it did (or when there was none).
  std::string m_ReadProblem;
  // What the file held when the window last read or wrote it.
  Util::SeenBytes m_Seen;
  // The path the watch is on; empty before the first load.
  std::string m_WatchedPath;
  NameFault m_NameFault;
  // Kept with the presets file's path, as a refused name is with the
  // field's text.
  NameFault m_SaveFault;
};
