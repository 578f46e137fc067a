#include "engine/ArchetypeManager.h"

#include "core/CaughtReports.h"
#include "core/FileChange.h"
#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NameRule.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "core/TextFile.h"
#include "core/Utf8.h"
#include "engine/ArchetypeHooks.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "platform/StopSignal.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "reflection/TextWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace Engine
{
namespace
{
SingleInstance<ArchetypeManager> g_Instance;

const char* const kFolder = "Archetypes/";
const char* const kExtension = ".txt";

// The folder names of a path: the parts before each separator.
std::vector<std::string> FolderParts(const std::string& path)
{
  std::vector<std::string> parts;
  std::string part;
  for (char c : path)
  {
    if (Util::IsPathSeparator(c))
    {
      parts.push_back(part);
      part.clear();
    }
    else
      part += c;
  }
  return parts;
}

// Skips the rest of the current line.
void SkipLine(std::istream& stream)
{
  stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}
}

// ---- the folder tree ------------------------------------------------------------

ArchetypeFolder::ArchetypeFolder(std::string folderName, ArchetypeFolder* parentFolder)
  : name(std::move(folderName)), parent(parentFolder)
{
}

void ArchetypeFolder::Clear()
{
  subFolders.clear();
  names.clear();
}

std::pair<ArchetypeFolder*, int> ArchetypeFolder::Find(const std::string& wanted)
{
  auto it = std::find(names.begin(), names.end(), wanted);
  if (it != names.end())
    return {this, static_cast<int>(it - names.begin())};
  for (const auto& folder : subFolders)
  {
    const auto found = folder->Find(wanted);
    if (found.first)
      return found;
  }
  return {nullptr, -1};
}

bool ArchetypeFolder::Contains(const std::string& wanted) const
{
  if (std::find(names.begin(), names.end(), wanted) != names.end())
    return true;
  for (const auto& folder : subFolders)
    if (folder->Contains(wanted))
      return true;
  return false;
}

ArchetypeFolder& ArchetypeFolder::SubFolder(const std::string& folderName)
{
  for (const auto& folder : subFolders)
    if (folder->name == folderName)
      return *folder;
  subFolders.push_back(std::make_unique<ArchetypeFolder>(folderName, this));
  return *subFolders.back();
}

void ArchetypeFolder::Sort()
{
  for (const auto& folder : subFolders)
    folder->Sort();
  std::sort(names.begin(), names.end());
  std::sort(subFolders.begin(), subFolders.end(),
            [](const std::unique_ptr<ArchetypeFolder>& a,
               const std::unique_ptr<ArchetypeFolder>& b) { return a->name < b->name; });
}

bool ArchetypeFolder::Draw(ArchetypeFolder*& changed)
{
  bool result = false;
  // The node is known by its folder's whole name (unique among its
  // siblings), so that it stays open when the tree is built again; the name
  // is shown as it is.
  if (!Meta::Widgets::TextTreeNode(name.empty() ? kRootLabel : name))
    return false;
  if (!names.empty())
  {
    // The list needs an id of its own: an empty label would give it the
    // node's, and the node would take its clicks.
    if (Meta::Widgets::TextCombo(kListLabel, selected, static_cast<int>(names.size()),
                                 [this](int index) { return names[std::size_t(index)]; }))
    {
      changed = this;
      result = true;
    }
  }
  for (const auto& folder : subFolders)
    result |= folder->Draw(changed);
  ImGui::TreePop();
  return result;
}

// ---- the manager ------------------------------------------------------------------

ArchetypeManager& ArchetypeManager::Get()
{
  return g_Instance.Get();
}

bool ArchetypeManager::Exists()
{
  return g_Instance.Exists();
}

void ArchetypeManager::Destroy()
{
  g_Instance.Destroy();
}

ArchetypeManager::ArchetypeManager() = default;

ArchetypeManager::~ArchetypeManager()
{
  // The watcher outlives the manager: its entries must not call back into a
  // manager that is gone.
  if (FileWatcher::Exists())
    for (const std::string& path : m_Watched)
      FileWatcher::Get().RemoveFile(path);
}

const Meta::Data* ArchetypeManager::GetType() const
{
  return &Meta::TypeOf<ArchetypeManager>();
}

void ArchetypeManager::LoadArchetypes()
{
  const std::string root = Util::File::GetDataDirectory() + kFolder;
  std::vector<std::string> folders{root};
  // A folder that cannot be listed is reported once, naming it and why.
  if (!Util::GetSubDirectories(root, folders))
    return;
  m_Folders = folders;
  for (const std::string& folder : folders)
  {
    std::vector<std::string> files;
    Util::GetDataFiles(folder, files, false, "archetype file", kExtension);
    for (const std::string& file : files)
    {
      // Each file is a step of the start, for a stop signal that waits.
      Platform::StopSignal::StartGoesOn();
      const std::string path = folder + file;
      const std::string name = Util::GetFileName(path);
      const std::string refusal = Util::NameRefusal(name);
      if (!refusal.empty())
      {
        EH_ERROR("The archetype file is left out: no archetype can have its name, " +
                 Util::ShownText(name) + ". " + refusal +
                 " The rooms keep their objects of that name as the room files give them."
                 " Rename the file to a name an archetype can have and start the game again "
                 "to bring the archetype back." +
                 Util::PlaceText(Util::ShownText(path)));
        continue;
      }
      Watch(path);
    }
  }
}

void ArchetypeManager::Watch(const std::string& path, bool load)
{
  FileWatcher& watcher = FileWatcher::Get();
  // One watch a path: a place awaited before (a deleted archetype's) is
  // watched once, or the file would be read twice for each change.
  if (std::find(m_Watched.begin(), m_Watched.end(), path) == m_Watched.end())
    m_Watched.push_back(path);
  else
    watcher.RemoveFile(path);
  watcher.AddFile(path, false, [this](const std::string& file) { FileChanged(file); });
  // The first load may write the file back in normalised form; the reloads
  // of the watcher never write.
  if (load)
    LoadAndEnter(path, true);
}

void ArchetypeManager::AwaitArchetype(const std::string& name)
{
  if (!Util::NameRefusal(name).empty() || GetIdByName(name) != 0)
    return;
  // A file put back into the sub-folder it had counts as much as one put
  // at the top.
  const std::vector<std::string> top{Util::File::GetDataDirectory() + kFolder};
  for (const std::string& folder : m_Folders.empty() ? top : m_Folders)
  {
    const std::string path = folder + name + kExtension;
    if (std::find(m_Watched.begin(), m_Watched.end(), path) == m_Watched.end())
      Watch(path, false);
  }
}

bool ArchetypeManager::AddComponentsFromStream(GameObject& object, Util::Serializer& serializer,
                                               std::string* stopWord, std::size_t* nameAtEnd)
{
  std::istream& stream = serializer.stream;
  std::string word;
  // The component types this text has given a block so far: a second block
  // of one type reads into the same component.
  std::set<std::string> read;
  while (stream >> word)
  {
    if (word.compare(0, 2, "//") == 0)
    {
      SkipLine(stream);
      continue;
    }
    // Where the name stands, for a block that lacks its "{".
    const std::size_t nameOffset = serializer.ReadOffset() - word.size();
    const std::size_t comment = word.find("//");
    if (comment != std::string::npos)
      word.erase(comment);

    if (word.find('}') != std::string::npos)
    {
      if (stopWord)
        *stopWord = word;
      return false;
    }

    // A name that ends the text (a save cut short right after it) has no
    // block: nothing is added for it, so that the text does not pass for a
    // whole one with a default component.
    const int next = serializer.NextPastBlanks();
    if (next == std::char_traits<char>::eof())
    {
      if (nameAtEnd)
        *nameAtEnd = serializer.ReadLineNumber();
      return true;
    }
    // A block without its "{" (a line deleted by hand): its entries are
    // passed over up to its "}", or up to the name of the next block, which
    // is read as usual.
    const bool opens = next == '{';
    const auto skipUnopened = [&](const Meta::Data* type) {
      serializer.SkipBlockWithoutBrace(nameOffset, [type](const std::string& name) {
        const bool isEntry = type && (type->GetMember(name) || type->GetProperty(name));
        return !isEntry && (name[0] == '~' || Component::FindComponentType(name));
      });
    };

    if (word[0] == '~')
    {
      const std::string typeName = word.substr(1);
      if (Component* removed = object.FindComponentByName(typeName))
        object.RemoveComponent(removed);
      // An object made from an archetype (a room's) keeps the removal even
      // while its archetype lacks the component; an archetype has none.
      if (object.GetArchetype() != 0 && Component::FindComponentType(typeName))
        object.NoteRemoved(typeName);
      if (!opens)
      {
        ReportUnopenedBlock(word, "the component is removed", serializer);
        skipUnopened(nullptr);
      }
      else if (serializer.ReadUntil('{'))
        serializer.ReadUntil('}');
      continue;
    }

    if (!Component::FindComponentType(word))
    {
      // The first ones of a file are named with their lines; beyond them
      // the reports are one text, which the log counts.
      if (!Util::RemoveFileErrors())
        EH_ERROR(serializer.FaultReport("This component does not exist: " + word,
                                        "Another component that does not exist"));
      if (opens)
        serializer.SkipValue();
      else
        skipUnopened(nullptr);
      continue;
    }
    Component* component = object.FindComponentByName(word);
    if (!opens)
    {
      // The entries are not read: without their "{" there is no telling
      // where the block was meant to end.
      ReportUnopenedBlock(
        word, component ? "the component keeps the values it had" : "the component is not added",
        serializer);
      skipUnopened(Component::FindComponentType(word));
      continue;
    }
    if (!read.insert(word).second && !Util::RemoveFileErrors())
      EH_COUNTED_WARNING(serializer.FaultReport(
        "The component " + word +
          " has a second block; its entries are read into the component of the first.",
        "More second blocks of components"));
    if (!component)
      component = object.AddComponentUninitialized(Component::Create(word));
    if (!component)
    {
      serializer.SkipValue();
      continue;
    }
    // The component's reports name this block, and the entries it held; the
    // entries it did not hold keep the place they had.  An object made from
    // an archetype (a room's) states the entries its block holds, so that
    // they are written back as they are (an archetype states none).
    std::vector<std::string> entries;
    const bool states = object.GetArchetype() != 0;
    component->SetPlace(serializer.ReadNotedObject(
      component, *component->GetType(), component->GetPlace(), states ? &entries : nullptr));
    for (const std::string& entry : entries)
      component->NoteStated(entry);
  }
  // The words ran out at the end of the text, or a value failed before it.
  return stream.eof();
}

void ArchetypeManager::ReportUnopenedBlock(const std::string& name, const char* consequence,
                                           Util::Serializer& serializer)
{
  serializer.CountReadError();
  EH_ERROR(serializer.FaultReport("No \"{\" follows the component name " + name +
                                    ": the entries after it are passed over, and " + consequence +
                                    ".",
                                  "More component names without \"{\" after them"));
}

std::unique_ptr<GameObject> ArchetypeManager::LoadArchetype(const std::string& path,
                                                            bool mayRewrite, bool* cutShort,
                                                            std::string* bytes)
{
  auto serializer = std::make_unique<Util::Serializer>();
  Util::ReadFailure failure;
  std::string read;
  if (!Util::ReadFileBytes(path, read, &failure))
  {
    EH_ERROR(Util::CannotRead("archetype file", path, failure) + "; the archetype " +
             Util::GetFileName(path) + " is not loaded from it." + Util::NewestBackupText(path));
    return nullptr;
  }
  serializer->OpenReadText(Util::TextOfFileBytes(read), path);
  auto object = std::make_unique<GameObject>();
  object->SetPlace(serializer->NoteTextPlace());
  std::string stopWord;
  std::size_t nameAtEnd = 0;
  bool readToEnd = AddComponentsFromStream(*object, *serializer, &stopWord, &nameAtEnd);
  object->SetName(Util::GetFileName(path));
  // A file that ends inside a block often reads to its end without a
  // failure: cut short (a write still in progress, a damaged copy), it holds
  // less than its archetype.  So does one that ends right after a
  // component's name.
  const std::size_t openedAt = serializer->UnclosedBlockLine();
  if (cutShort)
    *cutShort = openedAt != 0 || nameAtEnd != 0;
  if (openedAt != 0)
  {
    readToEnd = false;
    m_Unfinished.insert(path);
    EH_ERROR("The archetype file ends inside the block that opens at line " +
             std::to_string(openedAt) + ": it was cut short." + Util::PlaceText(path, openedAt) +
             "\nThe file is not rewritten." + Util::NewestBackupText(path));
  }
  else if (nameAtEnd != 0)
  {
    readToEnd = false;
    m_Unfinished.insert(path);
    EH_ERROR("The archetype file ends right after a component's name, without its block: it "
             "was cut short." +
             Util::PlaceText(path, nameAtEnd) +
             "\nThe component is not added, and the file is not rewritten." +
             Util::NewestBackupText(path));
  }
  else if (readToEnd && serializer->ReadErrors() != 0)
  {
    // An entry the reader reported (and skipped) would be lost by a save.
    m_Unfinished.insert(path);
  }
  else if (readToEnd)
    m_Unfinished.erase(path);
  else
  {
    // What follows is not in the archetype; a rewrite would remove it from
    // disk, so the file is never written back until it reads to its end.
    m_Unfinished.insert(path);
    const std::string place = Util::PlaceText(serializer->Place());
    if (!stopWord.empty())
      EH_ERROR(
        "The archetype file has a word holding \"}\" outside a component block: " + stopWord +
        place + "\nThe rest of the file is not read, and the file is not rewritten." +
        Util::NewestBackupText(path));
    else
      EH_ERROR("The archetype file could not be read to its end." + place +
               "\nThe rest of the file is not read, and the file is not rewritten." +
               Util::NewestBackupText(path));
  }

  serializer.reset();
  if (Util::RemoveFileErrors() && readToEnd && mayRewrite && Util::IsRewritableDataFile(path))
  {
    // The normalised rewrite: comments, removal blocks, unknown components and
    // members, default values and repeated blocks are dropped.  The old text
    // goes to the backups first, since the rewrite can drop what was unknown;
    // without a backup there is no rewrite.
    Util::FileChange change("the rewrite of the archetype file " + path);
    std::string written;
    change.Write(path, [&] {
      Util::Serializer writer;
      writer.OpenWriteText(path);
      object->WriteStream(writer, nullptr);
      Util::MadeText made = writer.Made();
      written = made.text;
      return made;
    });
    change.Expect(read);
    if (const Util::FileChange::Result result = change.Apply(); !result)
      EH_ERROR(result.reason);
    else
      read = std::move(written);
  }
  if (bytes)
    *bytes = std::move(read);
  return object;
}

void ArchetypeManager::ReloadArchetype(const std::string& path)
{
  LoadAndEnter(path, false);
}

void ArchetypeManager::FileChanged(const std::string& path)
{
  const std::string name = Util::GetFileName(path);
  if (GetArchetypePath(name) == path && HasUnsavedEdits(name))
  {
    // A file that holds what the manager read or wrote, or what the person
    // chose to keep the edits over, brings nothing new to ask about.
    const auto seen = m_Seen.find(path);
    if (seen != m_Seen.end() && seen->second.StillHeld(path))
      return;
    // Reading it would drop edits nobody saved: the holder asks first.
    if (m_ReloadHolder && m_ReloadHolder(name, path))
      return;
  }
  ReloadArchetype(path);
}

bool ArchetypeManager::HasUnsavedEdits(const std::string& name) const
{
  const unsigned id = GetIdByName(name);
  const GameObject* archetype = GetArchetype(id);
  const GameObject* held = GetFileArchetype(id);
  return archetype && held && !GetArchetypePath(name).empty() &&
         !archetype->HasSameComponents(*held);
}

bool ArchetypeManager::FileChangedSince(const std::string& name) const
{
  const std::string path = GetArchetypePath(name);
  const auto seen = m_Seen.find(path);
  return seen != m_Seen.end() && seen->second.ChangedSince(path);
}

void ArchetypeManager::KeepEditsOverFile(const std::string& name)
{
  const std::string path = GetArchetypePath(name);
  if (!path.empty())
    m_Seen[path].KeepOverFile(path);
}

void ArchetypeManager::LoadAndEnter(const std::string& path, bool mayRewrite)
{
  const std::string name = Util::GetFileName(path);
  auto known = m_NameToPath.find(name);
  if (known != m_NameToPath.end() && known->second != path && m_NameToId.count(name) != 0)
  {
    EH_ERROR("Two archetype files have the name " + name + ": " + known->second + " and " + path +
             "\nThe second one is not loaded.");
    return;
  }
  bool cutShort = false;
  std::string bytes;
  std::unique_ptr<GameObject> archetype = LoadArchetype(path, mayRewrite, &cutShort, &bytes);
  if (!archetype)
    return;
  if (GetArchetype(GetIdByName(name)))
  {
    // A reload of a file cut short, or emptied (an editor still writing
    // it, or the first step of its save), keeps the archetype read before:
    // the objects made from it would lose their parts, and a room saved
    // meanwhile would write them as its own.  The complete write loads it
    // again.
    if (cutShort)
    {
      EH_WARNING("The archetype " + name +
                 " keeps the version read before: its file was cut short: " + path);
      return;
    }
    const GameObject* held = GetFileArchetype(GetIdByName(name));
    if (archetype->GetComponents().empty() && held && !held->GetComponents().empty())
    {
      EH_WARNING("The archetype " + name +
                 " keeps the version read before: its file reads empty (no component): " + path);
      return;
    }
  }
  // What the file held when it was read (or rewrote it as): a save writes
  // only over that.
  m_Seen[path].Took(std::move(bytes));
  Enter(name, path, std::move(archetype));
}

unsigned ArchetypeManager::Enter(const std::string& name, const std::string& path,
                                 std::unique_ptr<GameObject> archetype)
{
  auto it = m_NameToId.find(name);
  if (it == m_NameToId.end())
  {
    m_FileArchetypes.push_back(archetype->Clone());
    m_Archetypes.push_back(std::move(archetype));
    const unsigned id = GetArchetypeCount();
    m_NameToId[name] = id;
    m_NameToPath[name] = path;
    ++m_NamesVersion;
    m_DeletedPaths.erase(name);
    m_Archetypes.back()->SetArchetype(id);
    m_FileArchetypes.back()->SetArchetype(id);
    // What was kept of the name (objects of an archetype deleted, or whose
    // file was missing) takes the archetype, as the next start would give.
    ArchetypeHooks::Installed().ArchetypeArrived(name, id);
    return id;
  }
  const unsigned id = it->second;
  archetype->SetArchetype(id);
  std::unique_ptr<GameObject> working = archetype->Clone();
  ChangeFileArchetype(id, std::move(archetype), std::move(working), false);
  return id;
}

void ArchetypeManager::ChangeFileArchetype(unsigned id, std::unique_ptr<GameObject> after,
                                           std::unique_ptr<GameObject> working, bool saved,
                                           Util::FileChange* files)
{
  std::unique_ptr<GameObject>& slot = m_FileArchetypes[id - 1];
  if (!slot)
  {
    slot = std::move(after);
    if (working)
      m_Archetypes[id - 1] = std::move(working);
    return;
  }
  // What was made from the archetype before (the rooms' objects) follows
  // it: the hooks are told while the manager still holds the old one and
  // again once it holds the new one, the old one still alive.
  ArchetypeHooks& hooks = ArchetypeHooks::Installed();
  const ArchetypeChange change(
    *slot, *after, saved ? ArchetypeChange::Cause::Saved : ArchetypeChange::Cause::ReadAgain,
    files);
  hooks.ArchetypeChanging(change);
  const std::unique_ptr<GameObject> before = std::exchange(slot, std::move(after));
  if (working)
    m_Archetypes[id - 1] = std::move(working);
  hooks.ArchetypeChanged(change);
}

unsigned ArchetypeManager::Find(const std::string& name)
{
  return Get().GetIdByName(name);
}

unsigned ArchetypeManager::GetIdByName(const std::string& name) const
{
  auto it = m_NameToId.find(name);
  return it == m_NameToId.end() ? 0u : it->second;
}

std::string ArchetypeManager::GetName(unsigned id)
{
  return Get().GetNameById(id);
}

std::string ArchetypeManager::GetNameById(unsigned id) const
{
  for (const auto& entry : m_NameToId)
    if (entry.second == id)
      return entry.first;
  return std::string();
}

std::string ArchetypeManager::GetArchetypePath(const std::string& name) const
{
  auto it = m_NameToPath.find(name);
  return it == m_NameToPath.end() ? std::string() : it->second;
}

std::string ArchetypeManager::NameRefusal(const std::string& name, const std::string& path) const
{
  return Util::NewNameRefusal(name, "An archetype", GetIdByName(name) != 0, path);
}

std::string ArchetypeManager::PathFor(const std::string& name, std::string otherwise) const
{
  const auto deleted = m_DeletedPaths.find(name);
  return deleted == m_DeletedPaths.end() ? otherwise : deleted->second;
}

std::string ArchetypeManager::NewArchetypePath(const std::string& name) const
{
  return PathFor(name, Util::File::GetDataDirectory() + kFolder + name + kExtension);
}

std::string ArchetypeManager::RenamedPath(const std::string& oldName,
                                          const std::string& newName) const
{
  const std::string oldPath = GetArchetypePath(oldName);
  return oldPath.empty() ? std::string() : PathFor(newName, Util::PathBeside(oldPath, newName));
}

std::string ArchetypeManager::CopiedPath(const std::string& sourcePath,
                                         const std::string& newName) const
{
  return PathFor(newName, Util::PathBeside(sourcePath, newName));
}

bool ArchetypeManager::Refuses(const std::string& name, const std::string& path,
                               std::string* refusal) const
{
  return Util::IsRefused(NameRefusal(name, path), name, "archetype", refusal);
}

bool ArchetypeManager::CreateArchetype(const std::string& name, std::string* refusal,
                                       const std::string& text, Util::Backup backup)
{
  const std::string path = NewArchetypePath(name);
  if (Refuses(name, path, refusal))
    return false;
  Util::CreateDirectories(path);
  // The file's new time is the watched one: its place may be awaited.
  // Its text is written whole or not at all.
  Util::FileChange change("the new archetype " + name);
  change.Write(path, text, backup);
  if (const Util::FileChange::Result result = change.Apply(); !result)
  {
    EH_ERROR(result.reason);
    return false;
  }
  Watch(path);
  return GetIdByName(name) != 0;
}

bool ArchetypeManager::CopyArchetype(const std::string& sourcePath, const std::string& newName,
                                     std::string* refusal)
{
  const std::string target = CopiedPath(sourcePath, newName);
  if (Refuses(newName, target, refusal))
    return false;
  Util::CreateDirectories(target);
  // The copy is a new file holding the archetype file's bytes, written
  // whole or not at all.
  if (const std::string fault = Util::CopyWhole(
        sourcePath, target, "the copy of the archetype file " + sourcePath + " to " + target);
      !fault.empty())
  {
    EH_ERROR("The archetype file could not be copied: " + sourcePath + " to " + target + fault);
    return false;
  }
  Watch(target);
  return GetIdByName(newName) != 0;
}

bool ArchetypeManager::RenameArchetype(const std::string& oldName, const std::string& newName,
                                       std::string* refusal)
{
  const unsigned id = GetIdByName(oldName);
  if (id == 0)
    return false;
  const std::string oldPath = GetArchetypePath(oldName);
  const std::string newPath = RenamedPath(oldName, newName);
  if (Refuses(newName, newPath, refusal))
    return false;
  // One change: the file moves and every file that names the archetype
  // (the rooms') is rewritten, or nothing is; a room would otherwise name
  // an archetype that is gone.
  Util::FileChange change("the rename of the archetype " + oldName + " to " + newName);
  change.Move(oldPath, newPath);
  ArchetypeHooks& hooks = ArchetypeHooks::Installed();
  hooks.ArchetypeRenaming(oldName, newName, id, change);
  // The change ends with the times of its files taken as the watched ones,
  // so that the watcher's thread sees neither the old file gone nor the new
  // one come.
  const Util::FileChange::Result result = change.Apply();
  if (result)
  {
    // The new place may have been awaited (a deleted archetype's): its
    // watch goes, and the file's own moves there.
    FileWatcher& watcher = FileWatcher::Get();
    watcher.RemoveFile(newPath);
    m_Watched.erase(std::remove(m_Watched.begin(), m_Watched.end(), newPath), m_Watched.end());
    watcher.RenameFile(oldPath, newPath);
    std::replace(m_Watched.begin(), m_Watched.end(), oldPath, newPath);
  }
  if (!result)
  {
    // Said once every file is as it was before: an Abort of the report
    // leaves nothing half renamed.
    EH_ERROR(Util::NotMadeText("The archetype " + oldName + " is not renamed to " + newName + ": ",
                               result, result.refused ? " No file was changed." : ""));
    return false;
  }
  m_NameToId.erase(oldName);
  m_NameToPath.erase(oldName);
  m_NameToId[newName] = id;
  m_NameToPath[newName] = newPath;
  // The file moved whole: what it holds goes with it.
  if (const auto seen = m_Seen.find(oldPath); seen != m_Seen.end())
  {
    m_Seen[newPath] = seen->second;
    m_Seen.erase(oldPath);
  }
  ++m_NamesVersion;
  if (GameObject* archetype = GetArchetypeForEdit(id))
    archetype->SetName(newName);
  if (GameObject* held = m_FileArchetypes[id - 1].get())
    held->SetName(newName);
  hooks.ArchetypeRenamed(oldName, newName, id);
  return true;
}

bool ArchetypeManager::DeleteArchetype(const std::string& name, bool deleteFile)
{
  const auto path = m_NameToPath.find(name);
  if (deleteFile && path != m_NameToPath.end())
  {
    // The file goes (after a backup) or the archetype stays whole: one
    // forgotten while its file stays would be back at the next start.  The
    // place stays watched, its file's absence the last state seen: a file
    // put back there is a change, which loads it.  An archetype given the
    // name while the game runs has its file there too.
    Util::FileChange change("the delete of the archetype " + name);
    change.Remove(path->second);
    const Util::FileChange::Result result = change.Apply();
    if (!result)
    {
      EH_ERROR(Util::NotMadeText("The archetype " + name + " is not deleted: ", result, ""));
      return false;
    }
    m_DeletedPaths[name] = path->second;
    m_Seen.erase(path->second);
  }
  const auto id = m_NameToId.find(name);
  if (id != m_NameToId.end())
  {
    if (deleteFile)
      RemoveArchetype(id->second);
    m_NameToId.erase(id);
  }
  if (path != m_NameToPath.end())
  {
    m_NameToPath.erase(path);
    ++m_NamesVersion;
  }
  return true;
}

bool ArchetypeManager::SaveArchetype(const std::string& name)
{
  const unsigned id = GetIdByName(name);
  GameObject* archetype = GetArchetypeForEdit(id);
  const std::string path = GetArchetypePath(name);
  if (!archetype || path.empty())
    return false;
  if (m_Unfinished.count(path) != 0)
  {
    EH_ERROR("The archetype " + name + " is not saved: its file " + path +
             " was not read to its end, and saving would remove the rest of it.");
    return false;
  }
  // A named pipe, a device or a folder in the file's place is neither read
  // nor written (one report, with its kind).
  if (const std::error_code refusal = Util::WriteRefusal(path))
  {
    EH_ERROR(Util::CannotReplace(path, refusal));
    return false;
  }
  // Without a change from what the file holds, nothing is written (a file
  // in another layout than the writer's is left in it).
  const std::unique_ptr<GameObject> stored = LoadArchetype(path, false);
  if (stored && archetype->HasSameComponents(*stored))
    return true;
  // The text is made once: a file that holds it already is not written,
  // nor backed up.
  Util::Serializer form;
  form.OpenWriteText(path);
  archetype->WriteStream(form, nullptr);
  if (!form.Storable())
    return false;
  const std::string text = form.GetText();
  Util::FileChange files("the save of the archetype " + name);
  const bool writesFile = !Util::FileHoldsBytes(path, text);
  // Written only while the file holds what the manager last read from it
  // or wrote to it: another program's or game's save since is not lost.
  Util::SeenBytes& seen = m_Seen[path];
  if (writesFile)
  {
    files.Write(path, text);
    seen.ExpectIn(files, path);
  }
  // What was made from the archetype its file held follows it (the rooms),
  // adding the files it rewrites to the change: the archetype's file and
  // theirs are written whole or not at all, the archetype's first.
  const GameObject* held = GetFileArchetype(id);
  std::unique_ptr<GameObject> before;
  const bool follows = !held || !archetype->HasSameComponents(*held);
  if (follows)
  {
    before = held ? held->Clone() : nullptr;
    ChangeFileArchetype(id, archetype->Clone(), nullptr, true, &files);
  }
  ArchetypeHooks& hooks = ArchetypeHooks::Installed();
  const Util::FileChange::Result result = files.Apply();
  hooks.ArchetypeSaveWritten(result.made);
  if (!result)
  {
    // Its file still holds the archetype it held.
    if (follows)
      m_FileArchetypes[id - 1] = std::move(before);
    const bool others = files.Paths().size() > (writesFile ? 1u : 0u);
    EH_ERROR(Util::NotMadeText("", result,
                               others ? " The archetype " + name +
                                          " is not saved, nor any room that follows it."
                                      : std::string()));
    return false;
  }
  if (writesFile && seen.OverNewer())
    Util::SayWrittenOverNewer(path, result);
  seen.Took(text);
  if (writesFile)
    TakeSavedPlaces(*archetype, text, path);
  return true;
}

std::vector<std::string> ArchetypeManager::GetUnsavedArchetypes() const
{
  std::vector<std::string> unsaved;
  for (const auto& entry : m_NameToId)
    if (HasUnsavedEdits(entry.first))
      unsaved.push_back(entry.first);
  return unsaved;
}

void ArchetypeManager::TakeSavedPlaces(GameObject& archetype, const std::string& text,
                                       const std::string& path)
{
  Util::Serializer reader;
  reader.OpenReadText(text, path);
  GameObject saved;
  AddComponentsFromStream(saved, reader);
  for (Component* component : archetype.GetComponents())
    if (const Component* same = saved.FindComponentByName(component->GetTypeName()))
      component->SetPlace(same->GetPlace());
}

void ArchetypeManager::BuildFolderTree(ArchetypeFolder& root) const
{
  std::vector<std::string> rootParts = FolderParts(Util::File::GetDataDirectory());
  rootParts.push_back("Archetypes");
  for (const auto& entry : m_NameToPath)
  {
    std::vector<std::string> parts = FolderParts(entry.second);
    for (const std::string& rootPart : rootParts)
    {
      auto it = std::find(parts.begin(), parts.end(), rootPart);
      if (it != parts.end())
        parts.erase(it);
    }
    ArchetypeFolder* folder = &root;
    for (const std::string& part : parts)
      folder = &folder->SubFolder(part);
    folder->names.push_back(entry.first);
  }
  root.Sort();
}

// ---- archetypes made in memory ----------------------------------------------------

unsigned ArchetypeManager::AddArchetype(std::unique_ptr<GameObject> archetype)
{
  m_Archetypes.push_back(std::move(archetype));
  m_FileArchetypes.emplace_back();
  const unsigned id = GetArchetypeCount();
  if (GameObject* added = m_Archetypes.back().get())
  {
    added->SetArchetype(id);
    m_FileArchetypes.back() = added->Clone();
    if (!added->GetName().empty() && m_NameToId.count(added->GetName()) == 0)
      m_NameToId[added->GetName()] = id;
  }
  return id;
}

void ArchetypeManager::RemoveArchetype(unsigned id)
{
  // The archetype its file held stays, for the objects still made from it.
  if (id >= 1 && id <= m_Archetypes.size())
    m_Archetypes[id - 1].reset();
}

const GameObject* ArchetypeManager::GetArchetype(unsigned id) const
{
  if (id == 0 || id > m_Archetypes.size())
    return nullptr;
  return m_Archetypes[id - 1].get();
}

const GameObject* ArchetypeManager::GetFileArchetype(unsigned id) const
{
  if (id == 0 || id > m_FileArchetypes.size())
    return nullptr;
  return m_FileArchetypes[id - 1].get();
}

GameObject* ArchetypeManager::GetArchetypeForEdit(unsigned id)
{
  if (id == 0 || id > m_Archetypes.size())
    return nullptr;
  return m_Archetypes[id - 1].get();
}
}

template <>
void Meta::Register<Engine::ArchetypeManager>(Meta::Data& record)
{
  Meta::Registrar<Engine::ArchetypeManager> r(
    record, "Archetype",
    Meta::DerivedClassInfoNoCopyConstructor<Engine::ArchetypeManager>::Instance());
  r.ValueHandler();
  Meta::ScriptHooks::RegisterValueHandler<unsigned>("ArchetypeId");
  r.AddStaticMethod("Find", &Engine::ArchetypeManager::Find).SetExpose();
  r.AddStaticMethod("GetName", &Engine::ArchetypeManager::GetName).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
