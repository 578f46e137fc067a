#pragma once
#include "core/FileChange.h"

#include <cstddef>
#include <string>
#include <vector>

struct lua_State;
namespace Meta
{
class Data;
class Property;
}
namespace Util
{
class Serializer;
}
class Settings;

// The value type of the settings' properties on the Settings record: what
// the text reader hands a setting while "Settings.txt" is read (the
// serializer in use), so that the setting's owner reads its own value.
class SettingsHelper
{
public:
  SettingsHelper() = default;
  explicit SettingsHelper(Util::Serializer* serializer_) : serializer(serializer_) {}
  virtual ~SettingsHelper() = default;
  virtual const Meta::Data* GetType() const;

  // Writes the settings file's text: "{", one line per setting as its
  // owner's property writes it one level deep, "}".
  static void WriteStream(Util::Serializer& serializer, const Settings& settings);

  Util::Serializer* serializer = nullptr;
  void* object = nullptr;
  Meta::Property* property = nullptr;
};

// The user settings (screen mode, resolution, volumes and mutes), kept in
// "Settings.txt" in the application-data folder.  The values live in the
// systems that use them, as reflected properties; the settings keep the
// (owner, property) pairs under the setting names, so that one file is read
// into and written from properties of several systems.  Each setting is also
// a property of the Settings record, through which the text reader finds it.
class Settings
{
public:
  struct Entry
  {
    std::string name;
    void* owner = nullptr;
    Meta::Property* property = nullptr;
  };

  static Settings& Get();
  static bool Exists();
  // Destroys the settings object; the file is not written again (the end
  // of a run writes it first, see SaveChangedSettings).
  static void Destroy();

  Settings() = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  virtual ~Settings() = default;
  virtual const Meta::Data* GetType() const;

  // Adds a setting: the owner object and its property of the value.
  void AddSetting(const std::string& name, void* owner, Meta::Property* property);

  // The most entries of other programs and comments a file keeps.
  static constexpr std::size_t kMostKeptTexts = 100000;

  // Reads the file of the application-data folder (when there is one) into
  // the owners, then writes it again complete.  Entries the program does not
  // know (another build's or a mod's) and comments are kept and written back
  // as they were, where they stood, up to kMostKeptTexts of them (those past
  // it are left out with one WARNING naming the file, so that the rewrite,
  // after a backup, is smaller); a setting the file lacks is written after
  // the setting before it in the order of addition.  A value that cannot be read is a WARNING naming the file
  // and line; the setting keeps its value and the lines after it are still
  // read.  A byte-order mark inside the file (an editor's, glued to the name
  // at the start of a line) is one WARNING naming the file and the lines that
  // hold one; the file is read as if the marks were not there, so each
  // setting keeps the value written for it, and the rewrite holds no mark.
  // When the rewrite drops anything, the file is backed up first, and
  // without a backup it is not rewritten.  A stop signal during the read
  // ends it; the file, read in part, is then never written over.  A link
  // in the file's place is read and never written through (one WARNING
  // names it and the file it leads to, which keeps its text), for the
  // whole run.
  void LoadSettings(const std::string& fileName = "Settings.txt");
  // Writes the file through a temporary file, so a failed write keeps the
  // old one.  A file that the load left alone (it could neither be read
  // whole nor backed up, or is a link) is never written over; nor is a
  // link put in its place since.
  void SaveSettings(const std::string& fileName = "Settings.txt");
  // The same for scripts ("SaveSettings").
  void Save() { SaveSettings(); }
  // The end of a run: writes the file when a setting changed since it was
  // last written (a volume or mute set in play), so the change is kept;
  // otherwise leaves the file as it is (an edit made meanwhile stays).
  void SaveChangedSettings(const std::string& fileName = "Settings.txt");

  // The settings' property functions: reading a setting gives scripts
  // nothing; a light userdata on top of the state pointing at a
  // SettingsHelper makes the setting's owner read its value from the helper's
  // serializer.
  int PushSetting(lua_State* state, unsigned index) const;
  int ReadSetting(lua_State* state, unsigned index);

  // The source of the main script state, through which a setting's value
  // reaches its setter; the Lua system installs it when it is created.
  // Without one (or while it gives none) the settings use a bare state of
  // their own.
  using ScriptStateSource = lua_State* (*)();
  static void SetScriptStateSource(ScriptStateSource source);

  // The index of the setting of the name; the count when there is none.
  unsigned IndexOf(const std::string& name) const;
  const std::vector<Entry>& GetEntries() const { return m_Entries; }
  unsigned GetCount() const { return m_Count; }
  // One line (or block) of the file as read: a setting of this program (by
  // its index), or an entry of another program or a comment, kept as its
  // text in the file.
  struct FileItem
  {
    unsigned setting = 0;
    std::string keptText;
    bool IsSetting() const { return keptText.empty(); }
  };
  // What the file read last held, in its order: the rewrite writes each
  // setting and each kept text where it stood.
  const std::vector<FileItem>& GetFileItems() const { return m_FileItems; }

private:
  enum class ReadOutcome
  {
    Whole,   // everything in the file was read
    Partly,  // something could not be read (and would be dropped by the rewrite)
    Stopped, // a stop signal ended the read before the end of the file
  };
  // Reads the settings file's text, in time linear in its length;
  // `leftOut` gets the count of other entries and comments past
  // kMostKeptTexts.
  ReadOutcome ReadEntries(const std::string& fileText, const std::string& path,
                          std::size_t& leftOut);
  // The file's text for the settings' present values.
  std::string FileText() const;
  // Writes the file at the path with that text (its old text backed up
  // first with Backup::Take), whole or not at all; says nothing.
  Util::FileChange::Result WriteFile(const std::string& path, Util::Backup backup);

  std::vector<Entry> m_Entries;
  std::vector<FileItem> m_FileItems;
  unsigned m_Count = 0;
  // The text last written to the file.
  std::string m_SavedText;
  // The load left the file as it was: no save may replace it.
  bool m_FileLeftAlone = false;
};
