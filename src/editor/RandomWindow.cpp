#include "editor/RandomWindow.h"

#include "components/Light.h"
#include "components/Mesh.h"
#include "core/CaughtReports.h"
#include "core/FileChange.h"
#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NameRule.h"
#include "core/Random.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/Utf8.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorGui.h"
#include "editor/EditorSystem.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "math/MathEdit.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "reflection/TextWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <set>
#include <utility>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Scale candidates with a negative component are drawn again at most this
// often; then the base is kept, so that a base no range can lift ends.
constexpr int kScaleDraws = 100;
// The lines of the room under the preset name's buttons where the reasons
// are shown, at least (it grows for longer ones).
constexpr int kReasonLines = 3;

// One uniform draw in [low, high).
float UniformDraw(float low, float high)
{
  return Util::RandomFloat(low, high);
}

// A random entry of the group; an empty group draws nothing and gives the
// object's current value, so that a setting nobody filled in yet leaves the
// object as it is (a zero scale would make it vanish).
template <class T>
T PickRandomElement(const std::vector<T>& group, const T& current)
{
  if (group.empty())
    return current;
  return group[static_cast<std::size_t>(Util::RandomInt(0, static_cast<int>(group.size())))];
}

bool HasRange(int mode)
{
  return (mode & kRandomRange) != 0;
}

bool HasGroup(int mode)
{
  return (mode & kRandomGroup) != 0;
}

// A carriage return left before a line end (the file's "\r\r\n") would
// make that line end one of two bytes when the saved file is read, and the
// text kept would change at every save: to the reader it is a blank, so it
// goes.  (A run of them goes whole: the one before each removed is looked
// at next.)
std::string WithoutReturnsBeforeLineEnds(std::string text)
{
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
  {
    text.erase(at, 1);
    at = at > 0 ? at - 1 : 0;
  }
  return text;
}

// Whether most of the lines of the file's bytes end in CR LF.
bool EndsLinesInCrLf(const std::string& bytes)
{
  std::size_t crLf = 0;
  std::size_t lineEnds = 0;
  for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; ++at)
  {
    ++lineEnds;
    crLf += at > 0 && bytes[at - 1] == '\r' ? 1 : 0;
  }
  return crLf * 2 > lineEnds;
}

// The text with every line end written as CR LF.
std::string WithCrLfLineEnds(const std::string& text)
{
  std::string written;
  written.reserve(text.size() + text.size() / 16);
  for (const char c : text)
  {
    if (c == '\n')
      written += '\r';
    written += c;
  }
  return written;
}

// Where the rest of the line after a block's "}" at `at` ends, when it holds
// nothing but blanks and a comment (its line end, or the text's end);
// npos when something else follows on the line.
std::size_t RestOfLineEnd(const std::string& text, std::size_t at)
{
  while (at < text.size() && text[at] != '\n')
  {
    if (text.compare(at, 2, "//") == 0)
      return std::min(text.find('\n', at), text.size());
    if (!Util::Serializer::IsSpace(static_cast<unsigned char>(text[at])))
      return std::string::npos;
    ++at;
  }
  return at;
}

// Whether a preset written under the name reads back as the preset of its
// first word: the reader takes the first word as the name (a word holding
// "//" is a comment) and skips the rest of the line up to the block's "{",
// where a "//" starts a comment.  Names read from a file always do; a
// typed one may not.
bool NameReadsBack(const std::string& name)
{
  const auto blank = [](char c) {
    return Util::Serializer::IsSpace(static_cast<unsigned char>(c));
  };
  const auto first = std::find_if_not(name.begin(), name.end(), blank);
  const auto wordEnd = std::find_if(first, name.end(), blank);
  const std::string word(first, wordEnd);
  if (word.empty() || word.find("//") != std::string::npos)
    return false;
  const std::string rest(wordEnd, name.end());
  const std::size_t brace = rest.find('{');
  return brace == std::string::npos || rest.find("//") < brace;
}

// The map's entry under `from`, if any, now under `to`.
template <class Map>
void MoveEntry(Map& map, const std::string& from, const std::string& to)
{
  auto node = map.extract(from);
  if (node.empty())
    return;
  node.key() = to;
  map.insert(std::move(node));
}

Math::Color ClampColor(const Math::Color& color)
{
  return {Math::Saturate(color.r), Math::Saturate(color.g), Math::Saturate(color.b),
          Math::Saturate(color.a)};
}

// The value fields of the settings: rotations as Euler angles in degrees,
// scales as three floats, colours with their alpha.
bool EditValue(const std::string& label, Math::Quaternion& value)
{
  // The field rebuilds the rotation from its angles each time it is drawn,
  // which moves a rotation such as a half turn a little every frame: a
  // preset only shown would change.  It takes what the field gives only
  // when the angles were edited.
  Math::Quaternion shown = value;
  const bool changed = Math::EditQuaternion(label.c_str(), shown);
  if (changed)
    value = shown;
  return changed;
}

bool EditValue(const std::string& label, Math::Vector3D& value)
{
  return ImGui::InputFloat3(label.c_str(), &value.x);
}

bool EditValue(const std::string& label, Math::Color& value)
{
  return ImGui::ColorEdit4(label.c_str(), &value.r);
}

Math::Quaternion DefaultEntry(const Math::Quaternion*)
{
  return {0.0f, 0.0f, 0.0f, 1.0f};
}

Math::Vector3D DefaultEntry(const Math::Vector3D*)
{
  return {0.0f, 0.0f, 0.0f};
}

Math::Color DefaultEntry(const Math::Color*)
{
  return {0.0f, 0.0f, 0.0f, 1.0f};
}

// The widgets of EditRandomSetting below.
template <class T>
void DrawRandomSetting(const std::string& label, RandomSetting<T>& setting)
{
  int& mode = setting.mode;
  if (ImGui::RadioButton("None", mode == kRandomNone))
    mode = kRandomNone;
  ImGui::SameLine();
  if (ImGui::RadioButton((label + " Range").c_str(), mode == kRandomRange))
    mode = kRandomRange;
  if (ImGui::RadioButton((label + " Group").c_str(), mode == kRandomGroup))
    mode = kRandomGroup;
  ImGui::SameLine();
  if (ImGui::RadioButton("Both", mode == kRandomBoth))
    mode = kRandomBoth;

  if (HasRange(mode))
    EditValue(label, setting.range);
  if (mode == kRandomBoth)
    ImGui::Separator();
  if (!HasGroup(mode))
    return;
  std::vector<T>& group = setting.group;
  for (std::size_t i = 0; i < group.size();)
  {
    ImGui::PushID(static_cast<int>(i));
    EditValue(label, group[i]);
    const bool remove = ImGui::Button("Remove");
    ImGui::PopID();
    if (remove)
      group.erase(group.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  if (ImGui::Button(("Add " + label).c_str()))
    group.push_back(DefaultEntry(static_cast<const T*>(nullptr)));
}

// The mode's radio buttons, the range value's field and the group's entries
// of one setting under the section label, all in the label's id scope (each
// section has its own "None", "Remove" and entries).
template <class T>
void EditRandomSetting(const std::string& label, RandomSetting<T>& setting)
{
  ImGui::PushID(label.c_str());
  DrawRandomSetting(label, setting);
  ImGui::PopID();
}

void ClampScaleSetting(RandomSetting<Math::Vector3D>& setting)
{
  auto clamp = [](Math::Vector3D& v) {
    v.x = std::max(v.x, 0.0f);
    v.y = std::max(v.y, 0.0f);
    v.z = std::max(v.z, 0.0f);
  };
  clamp(setting.range);
  for (Math::Vector3D& entry : setting.group)
    clamp(entry);
}

void ClampColorSetting(RandomSetting<Math::Color>& setting)
{
  setting.range = ClampColor(setting.range);
  for (Math::Color& entry : setting.group)
    entry = ClampColor(entry);
}
}

RandomWindow::RandomWindow() : EditorWindow("Random") {}

RandomWindow::~RandomWindow()
{
  if (FileWatcher::Exists())
    FileWatcher::Get().RemoveOwner(this);
}

const Meta::Data* RandomWindow::GetType() const
{
  return &Meta::TypeOf<RandomWindow>();
}

// ------------------------------------------------------------------ presets

void RandomWindow::LoadPresets()
{
  LoadPresets(Util::File::GetDataDirectory() + "RandomPresets.txt");
}

void RandomWindow::LoadPresets(const std::string& path)
{
  m_PresetsPath = path;
  m_PresetNames.clear();
  m_Presets.clear();
  m_Kept.clear();
  m_Head.clear();
  m_Trailing.clear();
  m_CrLf = false;
  m_FileOrder.clear();
  m_SavedText.reset();
  m_ReadText.clear();
  m_ReadProblem.clear();
  m_CurrentPreset = nullptr;
  m_SelectedPreset = 0;
  Watch(path);

  std::string bytes;
  Util::ReadFailure failure;
  if (!Util::ReadFileBytes(path, bytes, &failure))
  {
    if (failure.Missing())
      m_Seen.Took(std::nullopt);
    else
      m_Seen.Forget();
    // A file that is there but cannot be read is never saved over: its
    // presets would be lost.
    if (!failure.Missing())
    {
      m_ReadProblem = Util::CannotRead("random presets file", path, failure);
      EH_ERROR(m_ReadProblem +
               ". The default preset stands in, and \"Save\" leaves the file as it is." +
               Util::NewestBackupText(path));
    }
    CreateDefaultPreset();
    return;
  }
  m_CrLf = EndsLinesInCrLf(bytes);
  m_Seen.Took(bytes);
  std::string text = Util::TextOfFileBytes(std::move(bytes));
  // A line end after the last word, so that a block cut short within its
  // last word still fails to read instead of ending quietly with the text.
  text += '\n';
  Util::Serializer serializer;
  serializer.OpenReadText(text, path);
  serializer.NotePlaces(false);

  // A name is the next blank-delimited word, its block follows; a name given
  // twice reads its second block into the same preset, listed once: each
  // setting the second block gives is read whole over the first's, so that
  // a setting is as the last block that gives it has it.  A word holding
  // "//" starts a comment, kept with the lines above the preset that
  // follows it.
  std::size_t above = 0;
  std::string name;
  while (serializer.ReadWord(name))
  {
    if (name.find("//") != std::string::npos)
    {
      std::string rest;
      std::getline(serializer.stream, rest);
      continue;
    }
    const std::size_t nameStart = serializer.ReadOffset() - name.size();
    const std::size_t line = serializer.ReadLineNumber();
    const unsigned errors = serializer.ReadErrors();
    RandomPreset& preset = m_Presets[name];
    const std::size_t blockStart = serializer.ReadOffset();
    std::vector<std::string> entries;
    serializer.ReadNotedObject(&preset, Meta::TypeOf<RandomPreset>(), Util::BlockPlace(), &entries);
    // A preset's block is kept as the file holds it, so that a save writes
    // anew only what changed; each block of a name given twice in its place.
    // A preset with a block that ended within a word ("5}": the reader takes
    // its first character and leaves the rest to the next name, so that the
    // block would not read the same before another name) is written whole.
    const std::size_t blockEnd = serializer.ReadOffset();
    std::string block = WithoutReturnsBeforeLineEnds(serializer.TextBetween(blockStart, blockEnd));
    KeptBlock& kept = m_Kept[name].emplace_back();
    if (!block.empty() && block.back() == '}')
      kept.block.emplace(std::move(block), preset, entries);
    ListName(name);
    // The lines above the name, and the rest of the block's last line when
    // nothing but blanks and a comment follow its "}" there (the line end
    // is the writer's).  Above the first name, the whole lines are the
    // file's own.
    kept.above = WithoutReturnsBeforeLineEnds(serializer.TextBetween(above, nameStart));
    if (m_FileOrder.empty())
    {
      const std::size_t lineEnd = kept.above.rfind('\n');
      const std::size_t split = lineEnd == std::string::npos ? 0 : lineEnd + 1;
      m_Head = kept.above.substr(0, split);
      kept.above.erase(0, split);
    }
    m_FileOrder.push_back(name);
    const std::size_t restEnd = RestOfLineEnd(text, blockEnd);
    kept.lineEnd = restEnd == std::string::npos
                     ? std::string()
                     : WithoutReturnsBeforeLineEnds(text.substr(blockEnd, restEnd - blockEnd));
    while (!kept.lineEnd.empty() && kept.lineEnd.back() == '\r')
      kept.lineEnd.pop_back();
    above = restEnd == std::string::npos ? blockEnd : restEnd + 1;
    if (serializer.stream.fail())
    {
      m_ReadProblem = "the block of the preset " + name + " is missing or ends early" +
                      Util::PlaceText(path, line);
      break;
    }
    if (serializer.ReadErrors() != errors && m_ReadProblem.empty())
      m_ReadProblem = "the block of the preset " + name + " holds entries that could not be read" +
                      Util::PlaceText(path, line);
  }
  // What follows the last preset's line, without the line end added above
  // (and so without the carriage returns before it, which the reader
  // drops at the end of a file).
  if (above < text.size())
  {
    m_Trailing = WithoutReturnsBeforeLineEnds(text.substr(above));
    m_Trailing.pop_back();
  }
  // A file without a preset is all leading lines: presets made go below.
  if (m_FileOrder.empty())
    m_Head = std::exchange(m_Trailing, std::string());
  if (!m_ReadProblem.empty())
    EH_ERROR("The random presets file was not read whole: " + m_ReadProblem +
             "\nThe presets read are kept, and \"Save\" leaves the file as it is." +
             Util::NewestBackupText(path));

  if (m_PresetNames.empty())
  {
    m_Presets.clear();
    CreateDefaultPreset();
  }
  else
  {
    m_PresetName = ListedName(0);
    m_CurrentPreset = &m_Presets[m_PresetName];
  }
  // What the file holds as the window writes it: a save that would write
  // the same has nothing to take to the file.
  m_ReadText = GetPresetsText();
  if (m_ReadProblem.empty())
    m_SavedText = m_ReadText;
}

void RandomWindow::Watch(const std::string& path)
{
  if (path == m_WatchedPath || !FileWatcher::Exists())
    return;
  FileWatcher& watcher = FileWatcher::Get();
  watcher.RemoveOwner(this);
  watcher.AddFile(
    path, false, [this](const std::string& file) { FileChanged(file); }, this);
  m_WatchedPath = path;
}

void RandomWindow::FileChanged(const std::string& path)
{
  if (path != m_PresetsPath)
    return;
  // Without unsaved changes the presets are what the file holds now.
  if (!HasUnsavedChanges())
  {
    ReadPresetsAgain();
    return;
  }
  // A file that holds what the window read or wrote, or what the person
  // chose to keep the changes over, brings nothing new to ask about.
  if (m_Seen.StillHeld(path))
    return;
  if (EditorSystem::Exists())
    EditorSystem::Get().GetReloadQuestion().AskPresets(path);
}

void RandomWindow::ReadPresetsAgain()
{
  const bool listed =
    m_SelectedPreset >= 0 && m_SelectedPreset < static_cast<int>(m_PresetNames.size());
  const std::string selected =
    listed ? ListedName(static_cast<std::size_t>(m_SelectedPreset)) : std::string();
  LoadPresets(m_PresetsPath);
  const int place = Locate(selected, -1);
  if (listed && place >= 0)
  {
    SelectPreset(place);
    m_PresetName = selected;
  }
}

void RandomWindow::KeepChangesOverFile()
{
  m_Seen.KeepOverFile(m_PresetsPath);
}

bool RandomWindow::HasUnsavedChanges() const
{
  return GetPresetsText() != (m_SavedText ? *m_SavedText : m_ReadText);
}

std::vector<std::string> RandomWindow::WrittenOrder() const
{
  std::vector<std::string> order;
  std::set<std::string> placed;
  for (const std::string& name : m_FileOrder)
    if (!name.empty() && HasPreset(name))
    {
      order.push_back(name);
      placed.insert(name);
    }
  // The others in ascending order, each after the last name before it.
  for (const auto& entry : m_Presets)
  {
    const std::string& name = entry.first;
    if (name.empty() || placed.count(name) != 0)
      continue;
    const auto before = std::find_if(order.rbegin(), order.rend(),
                                     [&name](const std::string& other) { return other < name; });
    order.insert(before.base(), name);
  }
  return order;
}

std::vector<std::string> RandomWindow::WrittenPreset(const std::string& name) const
{
  const RandomPreset& preset = m_Presets.at(name);
  const auto found = m_Kept.find(name);
  const std::vector<KeptBlock> none;
  const std::vector<KeptBlock>& kept = found != m_Kept.end() ? found->second : none;
  std::vector<const PresetBlock*> blocks;
  for (const KeptBlock& each : kept)
    if (each.block)
      blocks.push_back(&*each.block);
  std::vector<std::string> texts;
  std::vector<std::string> places;
  if (!kept.empty() && blocks.size() == kept.size() && PresetBlock::Compose(blocks, preset, texts))
  {
    for (std::size_t i = 0; i < kept.size(); ++i)
      places.push_back(kept[i].above + name + texts[i] + kept[i].lineEnd + '\n');
    return places;
  }
  // The whole preset, its last line without its line end, in its first
  // place; the lines above all its blocks go above it (a carriage return
  // that ended one and a line end that begins the next meet there, and go
  // as one of the file's would).
  std::string above;
  for (const KeptBlock& each : kept)
    above += each.above;
  Util::Serializer writer;
  writer.OpenWriteText(m_PresetsPath);
  writer.WriteVariable(name, preset);
  std::string block = writer.GetText();
  if (!block.empty() && block.back() == '\n')
    block.pop_back();
  const std::string lineEnd = kept.empty() ? std::string() : kept.back().lineEnd;
  places.push_back(WithoutReturnsBeforeLineEnds(above) + block + lineEnd + '\n');
  return places;
}

std::string RandomWindow::GetPresetsText() const
{
  std::string text = m_Head;
  std::map<std::string, std::vector<std::string>> written;
  std::map<std::string, std::size_t> placed;
  for (const std::string& name : WrittenOrder())
  {
    auto places = written.find(name);
    if (places == written.end())
      places = written.emplace(name, WrittenPreset(name)).first;
    const std::size_t place = placed[name]++;
    if (place >= places->second.size())
      continue;
    // The leading lines of a file without a preset may end without a line
    // end: a preset stands on lines of its own.
    if (!text.empty() && text.back() != '\n')
      text += '\n';
    text += places->second[place];
  }
  text += m_Trailing;
  // A text that begins with the bytes of a byte-order mark (a preset's name
  // or a comment read from inside a file, where they are part of the word)
  // would lose them when read, as the mark of the file: a line end goes
  // first, so that they read back.
  if (Util::BeginsWithByteOrderMark(text))
    text.insert(0, 1, '\n');
  if (m_CrLf)
    text = WithCrLfLineEnds(text);
  return text;
}

bool RandomWindow::SavePresets()
{
  if (!m_ReadProblem.empty())
  {
    EH_ERROR("The random presets are not saved: their file was not read whole when the editor "
             "started (" +
             m_ReadProblem +
             "), and saving would drop what could not be read. Mend the file and start again.");
    return false;
  }
  for (const auto& entry : m_Presets)
  {
    const std::string& name = entry.first;
    if (name.empty())
      continue;
    // No data file holds a zero byte (Serializer::Close).
    const char* const fault =
      name.find('\0') != std::string::npos ? "holds a zero byte, which the file cannot hold"
      : !NameReadsBack(name) ? "would not read back (its first word must not be empty or hold "
                               "\"//\", and no \"{\" may follow it)"
                             : nullptr;
    if (fault)
    {
      EH_ERROR("The random presets are not saved: the preset name \"" + Util::ShownText(name) +
               "\" " + fault + ". Rename the preset and save again.");
      return false;
    }
  }
  const std::string text = GetPresetsText();
  // Nothing changed since the file was read or written, or the file holds
  // this text already: it has nothing to take and is neither backed up nor
  // written (a file read in another order or layout than the window writes
  // stays as it is).
  if (text == m_SavedText || Util::FileHoldsBytes(m_PresetsPath, text))
  {
    if (text != m_SavedText)
      m_Seen.Took(text);
    m_SavedText = text;
    return true;
  }
  // The file as it was goes to the backups first; without a backup the file
  // is left as it is.  A text that holds a zero byte (in a comment kept) is
  // not stored; the writer's check says which entry holds it.
  Util::FileChange change("the save of the random presets");
  change.Write(m_PresetsPath, [&] {
    Util::Serializer check;
    check.OpenWriteText(m_PresetsPath);
    check.Put(text);
    return check.Made();
  });
  // Written only while the file holds what the window read or wrote: a
  // save of another program or game since is not lost.
  m_Seen.ExpectIn(change, m_PresetsPath);
  const Util::FileChange::Result written = change.Apply();
  if (written)
  {
    if (m_Seen.OverNewer())
      Util::SayWrittenOverNewer(m_PresetsPath, written);
    m_Seen.Took(text);
    m_SavedText = text;
  }
  else if (written.outcome == Util::Replacement::Outcome::NotWritten)
    EH_ERROR("The random presets could not be saved: the file " + m_PresetsPath +
             " could not be written (" + written.error.message() +
             "). It is left as it was; the presets stay in the editor.");
  else
    EH_ERROR(written.reason);
  return written.made;
}

void RandomWindow::ListName(const std::string& name)
{
  const auto found = m_Presets.find(name);
  if (found == m_Presets.end())
    return;
  const char* key = found->first.c_str();
  if (std::find(m_PresetNames.begin(), m_PresetNames.end(), key) == m_PresetNames.end())
    m_PresetNames.push_back(key);
}

const std::string& RandomWindow::ListedName(std::size_t index) const
{
  static const std::string none;
  if (index >= m_PresetNames.size())
    return none;
  for (const auto& entry : m_Presets)
    if (entry.first.c_str() == m_PresetNames[index])
      return entry.first;
  return none;
}

int RandomWindow::Locate(const std::string& name, int index) const
{
  const auto found = m_Presets.find(name);
  if (found == m_Presets.end())
    return -1;
  const char* key = found->first.c_str();
  if (index >= 0 && index < static_cast<int>(m_PresetNames.size()) &&
      m_PresetNames[std::size_t(index)] == key)
    return index;
  const auto listed = std::find(m_PresetNames.begin(), m_PresetNames.end(), key);
  return listed == m_PresetNames.end() ? -1 : static_cast<int>(listed - m_PresetNames.begin());
}

std::vector<std::string> RandomWindow::GetListedNames() const
{
  std::vector<std::string> names;
  for (std::size_t i = 0; i < m_PresetNames.size(); ++i)
    names.push_back(ListedName(i));
  return names;
}

void RandomWindow::SetCurrentPreset(const std::string& name)
{
  m_CurrentPreset = &m_Presets[name];
}

void RandomWindow::CreateDefaultPreset()
{
  m_Presets[std::string()] = RandomPreset();
  m_CurrentPreset = &m_Presets[std::string()];
  ListName(std::string());
}

void RandomWindow::TakeSelection()
{
  if (m_PresetNames.empty())
  {
    m_Presets.emplace(std::string(), RandomPreset());
    ListName(std::string());
  }
  const int last = static_cast<int>(m_PresetNames.size()) - 1;
  m_SelectedPreset = std::clamp(m_SelectedPreset, 0, last);
  m_PresetName = ListedName(static_cast<std::size_t>(m_SelectedPreset));
  m_CurrentPreset = &m_Presets[m_PresetName];
}

void RandomWindow::SelectPreset(int index)
{
  if (index < 0 || index >= static_cast<int>(m_PresetNames.size()))
    return;
  m_SelectedPreset = index;
  SetCurrentPreset(ListedName(static_cast<std::size_t>(index)));
}

void RandomWindow::NewPreset(const std::string& name)
{
  if (HasPreset(name))
    return;
  m_Presets.emplace(name, RandomPreset());
  ListName(name);
  m_SelectedPreset = static_cast<int>(m_PresetNames.size()) - 1;
  SetCurrentPreset(name);
  m_PresetName = name;
}

void RandomWindow::CopyPreset(const std::string& from, const std::string& name)
{
  const auto source = m_Presets.find(from);
  if (HasPreset(name) || source == m_Presets.end())
    return;
  m_Presets.emplace(name, source->second);
  // The copy is written as its source is, from the source's block: its
  // entries in the same order and layout, what differs written anew.  A
  // source the file gives in two blocks has no one block that is the
  // preset: its copy is written whole.
  const auto kept = m_Kept.find(from);
  if (kept != m_Kept.end() && kept->second.size() == 1 && kept->second.front().block)
    m_Kept[name] = {KeptBlock{std::string(), kept->second.front().block, std::string()}};
  ListName(name);
  m_SelectedPreset = static_cast<int>(m_PresetNames.size()) - 1;
  SetCurrentPreset(name);
  m_PresetName = name;
}

void RandomWindow::RenamePreset(const std::string& from, int index, const std::string& name)
{
  if (HasPreset(name) || !HasPreset(from))
    return;
  const int place = Locate(from, index);
  if (place < 0)
    return;
  const auto added = m_Presets.emplace(name, m_Presets[from]).first;
  m_PresetNames[static_cast<std::size_t>(place)] = added->first.c_str();
  m_CurrentPreset = &added->second;
  m_Presets.erase(from);
  // The lines above the preset, the rest of its last line and its blocks as
  // read go with it.
  MoveEntry(m_Kept, from, name);
  // And its places in the file.
  std::replace(m_FileOrder.begin(), m_FileOrder.end(), from, name);
  m_PresetName = name;
}

void RandomWindow::DeletePreset(const std::string& name, int index)
{
  const int place = Locate(name, index);
  if (place < 0)
    return;
  m_PresetNames.erase(m_PresetNames.begin() + place);
  const bool wasLast = place == static_cast<int>(m_PresetNames.size());
  if (wasLast && place != 0)
    m_SelectedPreset = place - 1;
  m_Presets.erase(name);
  m_Kept.erase(name);
  m_FileOrder.erase(std::remove(m_FileOrder.begin(), m_FileOrder.end(), name), m_FileOrder.end());
  TakeSelection();
}

// ------------------------------------------------------------------- draws

Math::Quaternion RandomWindow::RandomizeRotation(const RandomSetting<Math::Quaternion>& setting,
                                                 const Math::Quaternion& current)
{
  const int mode = setting.mode;
  Math::Quaternion base = HasGroup(mode) ? PickRandomElement(setting.group, current) : current;
  if (HasRange(mode))
  {
    // Each offset angle lies between minus and plus the range angle, and the
    // offset turns the base further: a zero range leaves it as it was.
    Math::Quaternion range = setting.range;
    const Math::Vector3D e = range.GetEulerAngles();
    const float dz = UniformDraw(-e.z, e.z);
    const float dy = UniformDraw(-e.y, e.y);
    const float dx = UniformDraw(-e.x, e.x);
    const Math::Quaternion offset = Math::Quaternion::CreateFromEulerRadians(
      dx * kDegreesToRadians, dy * kDegreesToRadians, dz * kDegreesToRadians);
    base = base * offset;
  }
  return base.Normalize();
}

Math::Vector3D RandomWindow::RandomizeScale(const RandomSetting<Math::Vector3D>& setting,
                                            const Math::Vector3D& current)
{
  const int mode = setting.mode;
  const Math::Vector3D base = HasGroup(mode) ? PickRandomElement(setting.group, current) : current;
  if (!HasRange(mode))
    return base;
  const Math::Vector3D& r = setting.range;
  // A negative (or unreadable) spread takes the first candidate as it is.
  const bool anyNegative = !(r.x >= 0.0f) || !(r.y >= 0.0f) || !(r.z >= 0.0f);
  for (int draw = 0; draw < kScaleDraws; ++draw)
  {
    const float dz = UniformDraw(-r.z, r.z);
    const float dy = UniformDraw(-r.y, r.y);
    const float dx = UniformDraw(-r.x, r.x);
    const Math::Vector3D candidate(base.x + dx, base.y + dy, base.z + dz);
    if (anyNegative || (!(candidate.x < 0.0f) && !(candidate.y < 0.0f) && !(candidate.z < 0.0f)))
      return candidate;
  }
  return base;
}

Math::Color RandomWindow::RandomizeColor(const RandomSetting<Math::Color>& setting,
                                         const Math::Color& current)
{
  const int mode = setting.mode;
  Math::Color base = HasGroup(mode) ? PickRandomElement(setting.group, current) : current;
  if (HasRange(mode))
  {
    // Red, green and blue vary; the alpha stays the base's, so that a
    // translucent mesh or light stays as translucent as it was.
    const Math::Color& c = setting.range;
    const float db = UniformDraw(-c.b, c.b);
    const float dg = UniformDraw(-c.g, c.g);
    const float dr = UniformDraw(-c.r, c.r);
    base += Math::Color(dr, dg, db, 0.0f);
  }
  return ClampColor(base);
}

void RandomWindow::RandomizeObject(GameObject* object) const
{
  if (!m_Active || !object || !m_CurrentPreset)
    return;
  const RandomPreset& preset = *m_CurrentPreset;
  // Components are found by their own type: derived types do not count.
  if (Transform* transform = object->GetComponent<Transform>())
  {
    transform->m_Rotation = RandomizeRotation(preset.m_Rotation, transform->m_Rotation);
    transform->m_Scale = RandomizeScale(preset.m_Scale, transform->m_Scale);
  }
  if (Light* light = object->GetComponent<Light>())
  {
    light->SetDiffuse(RandomizeColor(preset.m_LightDiffuse, light->GetDiffuse()));
    light->SetSpecular(RandomizeColor(preset.m_LightSpecular, light->GetSpecular()));
  }
  if (Mesh* mesh = object->GetComponent<Mesh>())
  {
    GraphicsMaterial& material = mesh->GetMaterial();
    material.Diffuse = RandomizeColor(preset.m_MeshDiffuse, material.Diffuse);
    material.Specular = RandomizeColor(preset.m_MeshSpecular, material.Specular);
  }
}

// -------------------------------------------------------------------- window

void RandomWindow::Draw()
{
  if (!m_PresetNames.empty())
  {
    int selected = m_SelectedPreset;
    if (Meta::Widgets::TextCombo(
          "Presets", selected, static_cast<int>(m_PresetNames.size()),
          [this](int index) { return ListedName(static_cast<std::size_t>(index)); }) &&
        selected != m_SelectedPreset)
      SelectPreset(selected);
  }
  EditorGui::InputName("Preset Name", m_PresetName, m_NameFault);
  DrawButtons();
  ImGui::Checkbox("Active", &m_Active);
  // Under the buttons that take the name and "Active", in a room of its
  // own (the window is small: "Active" stays in view).
  const std::initializer_list<NameFault::ForField> reasons = {{m_NameFault, m_PresetName},
                                                              {m_SaveFault, m_PresetsPath}};
  NameFault::DrawInRoom(reasons, NameFault::RoomFor(reasons, kReasonLines));
  DrawSettings();
}

void RandomWindow::SaveFromButton()
{
  // A file that refuses its write is said under the buttons, with its log
  // entry, rather than in a box whose Abort would lose the other edits.
  CaughtReports caught;
  SavePresets();
  if (!m_SaveFault.Show(m_PresetsPath, caught.Text()))
    m_SaveFault.Clear();
  // A file saved since is not written over: the editor offers to load it.
  if (EditorQuestion::CanAsk() && EditorSystem::Exists() && HasUnsavedChanges() &&
      m_Seen.ChangedSince(m_PresetsPath))
    EditorSystem::Get().GetReloadQuestion().AskPresets(m_PresetsPath);
}

std::string RandomWindow::NameRefusal(const std::string& name) const
{
  return Util::NewNameRefusal(name, "A preset", HasPreset(name));
}

bool RandomWindow::Refused(const std::string& name)
{
  return m_NameFault.Show(name, NameRefusal(name));
}

void RandomWindow::DrawButtons()
{
  ConfirmationDialog& dialog = ConfirmationDialog::Get();
  const std::string name = m_PresetName;
  const int index = m_SelectedPreset;
  const bool listed = index >= 0 && index < static_cast<int>(m_PresetNames.size());
  const std::string selected = listed ? ListedName(std::size_t(index)) : std::string();

  if (ImGui::Button("New") && !Refused(name))
    dialog.Request("Do you want to create a new preset with the name: " + name + "?", [this, name] {
      if (!Refused(name))
        NewPreset(name);
    });
  ImGui::SameLine();
  if (ImGui::Button("Save"))
    SaveFromButton();
  ImGui::SameLine();
  if (ImGui::Button("Copy") && listed && !Refused(name))
    dialog.Request("Do you want to copy this preset and name it " + name + "?",
                   [this, selected, name] {
                     if (!Refused(name))
                       CopyPreset(selected, name);
                   });
  ImGui::SameLine();
  if (ImGui::Button("Rename") && listed && !Refused(name))
    dialog.Request("Do you want to rename this preset to " + name + "?",
                   [this, selected, index, name] {
                     if (!Refused(name))
                       RenamePreset(selected, index, name);
                   });
  ImGui::SameLine();
  if (ImGui::Button("Delete") && listed)
    dialog.Request("Are you sure you want to delete the preset " + selected + "?",
                   [this, selected, index] { DeletePreset(selected, index); });
}

void RandomWindow::DrawSettings()
{
  if (!m_CurrentPreset)
    return;
  RandomPreset& preset = *m_CurrentPreset;
  if (ImGui::CollapsingHeader("Rotation"))
    EditRandomSetting("Rotation", preset.m_Rotation);
  if (ImGui::CollapsingHeader("Scale"))
  {
    EditRandomSetting("Scale", preset.m_Scale);
    ClampScaleSetting(preset.m_Scale);
  }
  const std::pair<const char*, RandomSetting<Math::Color>*> colours[] = {
    {"Mesh Diffuse", &preset.m_MeshDiffuse},
    {"Mesh Specular", &preset.m_MeshSpecular},
    {"Light Diffuse", &preset.m_LightDiffuse},
    {"Light Specular", &preset.m_LightSpecular},
  };
  for (const auto& [label, setting] : colours)
    if (ImGui::CollapsingHeader(label))
    {
      EditRandomSetting(label, *setting);
      ClampColorSetting(*setting);
    }
}

template <>
void Meta::Register<RandomWindow>(Meta::Data& record)
{
  Meta::Registrar<RandomWindow> r(
    record, "RandomWindow", Meta::DerivedClassInfoNoCopyConstructor<RandomWindow>::Instance());
  r.ValueHandler();
  r.HandOver(Meta::OrderKey::Default);
}
