#include "engine/Settings.h"

#include "core/FileChange.h"
#include "core/FilePlace.h"
#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "core/TextFile.h"
#include "core/WriteTarget.h"
#include "platform/StopSignal.h"
#include "reflection/FaultTally.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"

#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

namespace
{
Engine::SingleInstance<Settings> g_Instance;
Settings::ScriptStateSource g_ScriptStateSource = nullptr;

using SettingProperty = Meta::Property_class_func<Settings, SettingsHelper, SettingsHelper>;

// The state through which a setting's value reaches its setter: the Lua
// system's main state, or, while there is none, a bare state of our own.
lua_State* TransportState()
{
  if (g_ScriptStateSource)
    if (lua_State* state = g_ScriptStateSource())
      return state;
  static lua_State* const own = luaL_newstate();
  return own;
}

// Set of a setting: the value (a SettingsHelper) reaches the setting's
// setter as a light userdata on top of the state.
void SetThroughState(Settings& settings, unsigned index, const void* value)
{
  lua_State* state = TransportState();
  if (!state)
    return;
  const int top = lua_gettop(state);
  lua_pushlightuserdata(state, const_cast<void*>(value));
  settings.ReadSetting(state, index);
  lua_settop(state, top);
}

// Puts the blocks' braces around a file that holds only setting lines (a
// hand-written one), so that its lines are read all the same.
std::string WithBraces(const std::string& text)
{
  for (char c : text)
  {
    if (Util::Serializer::IsBlank(c))
      continue;
    if (c == '{')
      return text;
    break;
  }
  return "{\n" + text + "\n}\n";
}

// The read position, or the end of the text when the stream ran out.
std::size_t Position(std::istream& stream, std::size_t end)
{
  const std::streamoff at = stream.tellg();
  return at < 0 ? end : static_cast<std::size_t>(at);
}

// Skips a block and whatever follows it without a blank between ("{}x" is
// one word of the file, not a block and a word), up to a closing brace.
void SkipValueWord(Util::Serializer& serializer)
{
  std::istream& stream = serializer.stream;
  serializer.SkipValue();
  while (stream.peek() != std::char_traits<char>::eof() &&
         !Util::Serializer::IsBlank(stream.peek()) && stream.peek() != '}')
  {
    if (stream.peek() == '{' || stream.peek() == '"')
      serializer.SkipValue();
    else
      stream.get();
  }
}

// Skips an entry's block and the text after it on the block's last line (a
// comment, another word), which stays with the entry, unless that text
// begins with a setting of this program, which is read as one, or closes
// the settings' block.
void SkipBlockAndItsLine(Util::Serializer& serializer,
                         const std::function<bool(const std::string&)>& isSetting)
{
  std::istream& stream = serializer.stream;
  SkipValueWord(serializer);
  while (stream.peek() == ' ' || stream.peek() == '\t' || stream.peek() == '\r')
    stream.get();
  if (!stream.good() || stream.peek() == '\n' || stream.peek() == '}' ||
      stream.peek() == std::char_traits<char>::eof())
    return;
  const std::streampos word = stream.tellg();
  std::string first;
  stream >> first;
  if (isSetting(first))
  {
    stream.clear();
    stream.seekg(word);
    return;
  }
  // The rest of the line, up to a brace that closes the settings' block.
  int depth = 0;
  for (int c = stream.peek(); c != std::char_traits<char>::eof() && c != '\n'; c = stream.peek())
  {
    if (c == '}' && depth == 0)
      return;
    depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    stream.get();
  }
}

// Skips the value of an entry this program does not know: a block (on the
// name's line or the next one) or the rest of the name's line.  A name
// alone on its line has no value, so the next line's entry is not taken.
void SkipUnknownValue(Util::Serializer& serializer,
                      const std::function<bool(const std::string&)>& isSetting)
{
  std::istream& stream = serializer.stream;
  while (stream.peek() == ' ' || stream.peek() == '\t' || stream.peek() == '\r')
    stream.get();
  if (stream.peek() == '{')
  {
    SkipBlockAndItsLine(serializer, isSetting);
    return;
  }
  if (stream.peek() != '\n')
  {
    std::string rest;
    std::getline(stream, rest);
    return;
  }
  const std::streampos lineEnd = stream.tellg();
  while (Util::Serializer::IsBlank(stream.peek()))
    stream.get();
  if (stream.peek() == '{')
    SkipBlockAndItsLine(serializer, isSetting);
  else
  {
    stream.clear();
    stream.seekg(lineEnd);
  }
}

// True when a kept text reads back as the same entry: its braces balance
// (counted as the value skipper counts them) and it holds no control
// character but line feeds and tabs.
bool ReadsBackTheSame(const std::string& text)
{
  int depth = 0;
  for (const char c : text)
  {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 0x20 && c != '\n' && c != '\t') || code == 0x7F)
      return false;
    if (c == '{')
      ++depth;
    else if (c == '}' && --depth < 0)
      return false;
  }
  return depth == 0;
}

// The kind under which the lines of byte-order marks are tallied.
const char* const kMarkLines = "byte-order mark";

// Removes every UTF-8 byte-order mark (EF BB BF) from the text (the one at
// its start went with the file's read) and tallies the lines that held one.
// An editor that joined files, or pasted one file into another, leaves the
// mark glued to the name at the start of a line, where it would make the
// setting an unknown entry.  A mark that the removal of another one makes
// (EF EF BB BF BB BF) goes too, so that the text written back holds none.
Util::FaultTally DropByteOrderMarksInside(std::string& text)
{
  static const std::string kMark = "\xEF\xBB\xBF";
  Util::FaultTally marks;
  if (text.find(kMark) == std::string::npos)
    return marks;
  std::string kept;
  kept.reserve(text.size());
  std::size_t line = 1;
  std::size_t lastLine = 0;
  for (const char c : text)
  {
    kept.push_back(c);
    if (c == '\n')
      ++line;
    else if (c == kMark.back() && kept.size() >= kMark.size() &&
             kept.compare(kept.size() - kMark.size(), kMark.size(), kMark) == 0)
    {
      kept.resize(kept.size() - kMark.size());
      if (line != lastLine)
        marks.Note(kMarkLines, [line] { return line; });
      lastLine = line;
    }
  }
  text = std::move(kept);
  return marks;
}

// One report for the byte-order marks inside the settings file, naming the
// first line that holds one and the others after it; a file of thousands of
// such lines is named by its first few.
void ReportByteOrderMarks(const Util::FaultTally& marks, const std::string& path)
{
  const std::vector<std::size_t> lines = marks.NamedLines(kMarkLines);
  if (lines.empty())
    return;
  std::string more;
  for (std::size_t i = 1; i < lines.size(); ++i)
    more += (i == 1 ? "" : ", ") + std::to_string(lines[i]);
  const std::size_t count = marks.Count(kMarkLines);
  if (count > lines.size())
    more += " and " + std::to_string(count - lines.size()) + " more";
  EH_WARNING("The settings file holds a byte-order mark (the bytes EF BB BF) inside its text; it "
             "is read as if the mark were not there, and the file is written again without it." +
             Util::PlaceText(path, lines.front()) +
             (more.empty() ? std::string() : "\nAlso at lines: " + more));
}

// The text without the blanks at its end.
std::string TrimEnd(std::string text)
{
  while (!text.empty() && Util::Serializer::IsBlank(text.back()))
    text.pop_back();
  return text;
}

// A link in the place of the settings file leads to a file that is not the
// game's own (a person's settings kept elsewhere): the settings are read
// from it, and neither it nor the link is written for the rest of the run.
// True, said in one WARNING naming both, when a link stands there.
bool LeftAloneAsLink(const std::string& path)
{
  const std::error_code refusal = Util::OwnFileRefusal(path);
  if (!Util::IsLinkRefusal(refusal))
    return false;
  std::error_code error;
  const std::string target = std::filesystem::canonical(path, error).string();
  EH_WARNING("The settings file " + path + " is not written: " + refusal.message() +
             " (it leads to " + target +
             "); the settings are read from it, and it is left as it is for the whole run.");
  return true;
}
}

// ---- SettingsHelper --------------------------------------------------------------

const Meta::Data* SettingsHelper::GetType() const
{
  return &Meta::TypeOf<SettingsHelper>();
}

void SettingsHelper::WriteStream(Util::Serializer& serializer, const Settings& settings)
{
  const std::vector<Settings::Entry>& entries = settings.GetEntries();
  std::vector<bool> inFile(entries.size(), false);
  for (const Settings::FileItem& item : settings.GetFileItems())
    if (item.IsSetting() && item.setting < entries.size())
      inFile[item.setting] = true;
  // Writes the settings from `first` on that the file did not hold, up to
  // the next one it held: those follow the setting before them.
  const auto writeMissingFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < entries.size() && !inFile[i]; ++i)
      if (entries[i].property)
        entries[i].property->Serialize(entries[i].owner, serializer);
  };

  serializer.stream << "{\n";
  ++serializer.depth;
  writeMissingFrom(0);
  // The file's own order: each setting and each kept text where it stood.
  for (const Settings::FileItem& item : settings.GetFileItems())
  {
    if (!item.IsSetting())
    {
      serializer.Indent();
      serializer.stream << item.keptText << '\n';
      continue;
    }
    if (item.setting >= entries.size())
      continue;
    const Settings::Entry& entry = entries[item.setting];
    if (entry.property)
      entry.property->Serialize(entry.owner, serializer);
    writeMissingFrom(item.setting + 1);
  }
  --serializer.depth;
  serializer.stream << "}\n";
}

// ---- Settings ------------------------------------------------------------------------

Settings& Settings::Get()
{
  return g_Instance.Get();
}

bool Settings::Exists()
{
  return g_Instance.Exists();
}

void Settings::Destroy()
{
  g_Instance.Destroy();
}

const Meta::Data* Settings::GetType() const
{
  return &Meta::TypeOf<Settings>();
}

void Settings::AddSetting(const std::string& name, void* owner, Meta::Property* property)
{
  m_Entries.push_back(Entry{name, owner, property});
  ++m_Count;
  // The record outlives this object (a new settings object adds its
  // settings again): a setting's property finds its entry by name.
  Meta::Data& record = Meta::TypeOf<Settings>();
  if (record.GetProperty(name))
    return;
  // Reading a setting from a file wraps the serializer into a helper and
  // sets that, so that the owner's property reads the value itself.
  SettingProperty::ValueOperations operations;
  operations.set = [name](Settings& settings, const void* value) {
    SetThroughState(settings, settings.IndexOf(name), value);
  };
  operations.deserialize = [name](Settings& settings, Util::Serializer& serializer) {
    SettingsHelper helper(&serializer);
    SetThroughState(settings, settings.IndexOf(name), &helper);
  };
  auto setting = SettingProperty::Create(
    name,
    [name](const Settings& settings, lua_State* state) {
      return settings.PushSetting(state, settings.IndexOf(name));
    },
    [name](Settings& settings, lua_State* state) {
      return settings.ReadSetting(state, settings.IndexOf(name));
    },
    std::move(operations));
  record.AddProperty(std::move(setting)).SetSerialize();
}

unsigned Settings::IndexOf(const std::string& name) const
{
  for (std::size_t i = 0; i < m_Entries.size(); ++i)
    if (m_Entries[i].name == name)
      return static_cast<unsigned>(i);
  return static_cast<unsigned>(m_Entries.size());
}

void Settings::SetScriptStateSource(ScriptStateSource source)
{
  g_ScriptStateSource = source;
}

int Settings::PushSetting(lua_State*, unsigned) const
{
  return 0;
}

int Settings::ReadSetting(lua_State* state, unsigned index)
{
  if (!state || index >= m_Entries.size() || !lua_islightuserdata(state, -1))
    return 0;
  const auto* helper = static_cast<const SettingsHelper*>(lua_touserdata(state, -1));
  const Entry& entry = m_Entries[index];
  if (helper && helper->serializer && entry.property)
    entry.property->Deserialize(entry.owner, *helper->serializer);
  return 0;
}

Settings::ReadOutcome Settings::ReadEntries(const std::string& fileText, const std::string& path,
                                            std::size_t& leftOut)
{
  const std::string text = WithBraces(fileText);
  // Lines as the file numbers them (without the braces added above).
  const std::size_t addedLines = text.size() == fileText.size() ? 0 : 1;
  Util::Serializer serializer;
  serializer.OpenReadText(text, path);
  std::istream& stream = serializer.stream;
  bool whole = serializer.ReadUntil('{');
  // The settings the file has named so far: one written twice stands where
  // it came first.
  std::vector<bool> named(m_Entries.size(), false);
  // Entries and comments kept as text, up to kMostKeptTexts; those past it
  // are counted and left out.
  std::size_t keptTexts = 0;
  leftOut = 0;
  const auto keepText = [&keptTexts, &leftOut] {
    if (keptTexts == kMostKeptTexts)
    {
      ++leftOut;
      return false;
    }
    ++keptTexts;
    return true;
  };
  // The settings whose values could not be read.
  Util::FaultTally faults;
  std::string token;
  for (;;)
  {
    // A file of millions of entries takes a while: a stop signal ends the
    // read, and the file, read only in part, is left as it is.
    if (Platform::StopSignal::Pending())
      return ReadOutcome::Stopped;
    while (Util::Serializer::IsBlank(stream.peek()))
      stream.get();
    const std::size_t start = Position(stream, text.size());
    const std::size_t line = serializer.ReadLineNumber() - addedLines;
    if (!(stream >> token))
    {
      whole = false;
      break;
    }
    if (token.compare(0, 2, "//") == 0)
    {
      std::string rest;
      std::getline(stream, rest);
      const std::string comment =
        TrimEnd(text.substr(start, Position(stream, text.size()) - start));
      if (ReadsBackTheSame(comment) && keepText())
        m_FileItems.push_back(FileItem{0, comment});
      else
        whole = false;
      continue;
    }
    if (token[0] == '}')
    {
      whole = whole && token == "}";
      break;
    }
    const unsigned index = IndexOf(token);
    if (index >= m_Entries.size() || !m_Entries[index].property)
    {
      // Another build's or a mod's entry: kept as it is for the rewrite,
      // unless it runs to the end of the file or would not read back the same.
      // A word that begins with a brace names no entry: written back after
      // an entry without a value it would become that entry's block.
      SkipUnknownValue(
        serializer, [this](const std::string& name) { return IndexOf(name) < m_Entries.size(); });
      const bool ended = !stream.good();
      stream.clear();
      const std::string entry = TrimEnd(text.substr(start, Position(stream, text.size()) - start));
      if (!ended && token[0] != '{' && ReadsBackTheSame(entry) && keepText())
        m_FileItems.push_back(FileItem{0, entry});
      else
        whole = false;
      continue;
    }
    const Entry& entry = m_Entries[index];
    // A setting written twice stands where it came first (with the value
    // read last).
    if (!named[index])
      m_FileItems.push_back(FileItem{index, std::string()});
    named[index] = true;
    // The value before the read, for a value that cannot be read: put back
    // as the value itself (no second reading, whose reports could name no
    // file), and its text for the report.
    const Any kept = entry.property->Get(entry.owner);
    Util::Serializer before;
    before.OpenWriteText();
    entry.property->Serialize(entry.owner, before);
    entry.property->Deserialize(entry.owner, serializer);
    if (!stream.fail())
      continue;
    stream.clear();
    std::string rest;
    std::getline(stream, rest);
    if (!kept.IsEmpty() && entry.property->HasSetter())
      entry.property->Set(entry.owner, kept.GetAddress());
    // A file of thousands of them names the first few; the later ones are
    // one text, which the log counts.
    EH_COUNTED_WARNING(faults.Report(
      "The setting " + token + " has a value that cannot be read; it keeps its value " +
        TrimEnd(before.GetText().substr(before.GetText().find(' ') + 1)) + ".",
      "More settings with values that cannot be read", path, [line] { return line; }));
    whole = false;
  }
  return serializer.ReadToEnd() && whole ? ReadOutcome::Whole : ReadOutcome::Partly;
}

void Settings::LoadSettings(const std::string& fileName)
{
  const std::string path = Util::GetAppDataDirectory() + fileName;
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  m_FileItems.clear();
  m_FileLeftAlone = false;
  // A named pipe, a device, a socket, a folder, a broken link or a loop of
  // links in the file's place is neither read, copied nor written (a pipe
  // would hold the start, a device would be copied without end or
  // replaced).
  const Util::WriteTarget target = Util::WriteTarget::Of(path);
  if (target.refusal && !Util::IsReadOnlyRefusal(target.refusal))
  {
    EH_ERROR("The settings file " + path +
             " is neither read nor written: " + target.refusal.message() +
             "; the game runs on the default settings and leaves it as it is.");
    m_FileLeftAlone = true;
    return;
  }
  std::string text;
  std::size_t leftOut = 0;
  const bool readable = Util::ReadTextFile(path, text);
  if (readable)
    ReportByteOrderMarks(DropByteOrderMarksInside(text), path);
  const ReadOutcome read = readable ? ReadEntries(text, path, leftOut) : ReadOutcome::Partly;
  if (read == ReadOutcome::Stopped)
  {
    GameLog::Get().Write("INFO",
                         "A stop signal came while the settings file was read; it is left as it "
                         "is." +
                           Util::PlaceText(path),
                         nullptr, nullptr, 0);
    m_FileLeftAlone = true;
    return;
  }
  // A read-only file holds the settings its owner keeps: they are read, and
  // the file is neither backed up nor written for the rest of the run.  The
  // report names the read-only file, also where links lead to it.
  if (target.refusal)
  {
    EH_ERROR(target.RefusalText());
    m_FileLeftAlone = true;
    return;
  }
  if (LeftAloneAsLink(path))
  {
    m_FileLeftAlone = true;
    return;
  }
  if (exists && read != ReadOutcome::Whole)
  {
    // The rewrite drops what could not be read: its old text goes to the
    // backups first, and when no copy can be made the file is left alone.
    const Util::FileChange::Result written = WriteFile(path, Util::Backup::Take);
    if (written.outcome == Util::Replacement::Outcome::NotBackedUp)
    {
      EH_ERROR("The settings file could not be read to its end and could not be backed up (" +
               written.error.message() + "); it is left as it is." + Util::PlaceText(path));
      m_FileLeftAlone = true;
      return;
    }
    const std::string backup = written.backups.empty() ? std::string() : written.backups.front();
    if (!backup.empty() && leftOut > 0)
      EH_WARNING("The settings file holds more than " + std::to_string(kMostKeptTexts) +
                 " entries and comments this build does not know; the " + std::to_string(leftOut) +
                 " after them are left out of its rewrite, and the old file was backed up." +
                 Util::PlaceText(path) + "\nBackup: " + backup);
    else if (!backup.empty())
      EH_WARNING("The settings file could not be read to its end; it is rewritten with the "
                 "settings read and the defaults, and the old file was backed up." +
                 Util::PlaceText(path) + "\nBackup: " + backup);
    if (!written)
      EH_ERROR(written.reason);
    return;
  }
  SaveSettings(fileName);
}

std::string Settings::FileText() const
{
  Util::Serializer serializer;
  serializer.OpenWriteText();
  SettingsHelper::WriteStream(serializer, *this);
  return serializer.GetText();
}

Util::FileChange::Result Settings::WriteFile(const std::string& path, Util::Backup backup)
{
  std::string text;
  Util::FileChange change("the save of the settings");
  change.Write(
    path,
    [&] {
      text = FileText();
      return Util::MadeText{text, std::string()};
    },
    backup);
  const Util::FileChange::Result written = change.Apply();
  if (written)
    m_SavedText = std::move(text);
  return written;
}

void Settings::SaveSettings(const std::string& fileName)
{
  if (m_FileLeftAlone)
    return;
  const std::string path = Util::GetAppDataDirectory() + fileName;
  if (LeftAloneAsLink(path))
  {
    m_FileLeftAlone = true;
    return;
  }
  if (const Util::FileChange::Result written = WriteFile(path, Util::Backup::None); !written)
    EH_ERROR(written.reason);
}

void Settings::SaveChangedSettings(const std::string& fileName)
{
  if (FileText() != m_SavedText)
    SaveSettings(fileName);
}

// ---- registration ------------------------------------------------------------------------

template <>
void Meta::Register<SettingsHelper>(Meta::Data& record)
{
  // Files reach settings through it; scripts get no class.
  Meta::Registrar<SettingsHelper> r(record, "SettingsHelper");
  r.ValueHandler();
}

template <>
void Meta::Register<Settings>(Meta::Data& record)
{
  Meta::Registrar<Settings> r(record, "Settings",
                              Meta::DerivedClassInfoNoCopyConstructor<Settings>::Instance());
  r.ValueHandler();
  r.AddStaticMethod("Get", &Settings::Get).SetExpose();
  r.AddMethod("SaveSettings", &Settings::Save).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
