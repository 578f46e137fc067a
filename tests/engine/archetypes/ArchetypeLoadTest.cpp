// Archetype files: names and ids from a folder tree, the reader's blocks,
// comments and reports, the normalising rewrite, and the editor's create,
// copy, rename and delete.
#include "ArchetypeTestSupport.h"

#include "core/NameRule.h"
#include "core/Utf8.h"
#include "engine/GameObject.h"
#include "engine/Hierarchy.h"
#include "engine/Transform.h"
#include "reflection/Serializer.h"
#include "script/LuaSystem.h"
#include "support/ShapedWords.h"
#include "support/UnreadablePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using ArchetypeTest::ReadFile;
using ArchetypeTest::WriteFile;
using TestSupport::Occurrences;

class ArchetypeLoad : public ArchetypeTest::DataFolderTest
{
protected:
  const Transform* TransformOf(const std::string& name)
  {
    const GameObject* archetype = Manager().GetArchetype(Manager().GetIdByName(name));
    return archetype ? archetype->GetComponent<Transform>() : nullptr;
  }
};

std::vector<std::string> ComponentNames(const GameObject& object)
{
  std::vector<std::string> names;
  for (const Component* component : object.GetComponents())
    names.push_back(component->GetTypeName());
  return names;
}

TEST_F(ArchetypeLoad, NamesAndIdsFollowTheLoadOrderOfTheFolderTree)
{
  Manager().LoadArchetypes();

  // The top folder first, then each folder below it; names cut at the first ".".
  const std::vector<std::pair<std::string, unsigned>> expected = {
    {"Arm", 1}, {"Body", 2}, {"Empty", 3}, {"Leg", 4}, {"Bat", 5}, {"Worm", 6}};
  ASSERT_EQ(Manager().GetArchetypeCount(), expected.size());
  for (const auto& [name, id] : expected)
  {
    EXPECT_EQ(Engine::ArchetypeManager::Find(name), id) << name;
    EXPECT_EQ(Engine::ArchetypeManager::GetName(id), name) << id;
    const GameObject* archetype = Manager().GetArchetype(id);
    ASSERT_NE(archetype, nullptr) << name;
    EXPECT_EQ(archetype->GetName(), name);
    EXPECT_EQ(archetype->GetArchetype(), id);
  }
  EXPECT_EQ(Engine::ArchetypeManager::Find("Bat.Big"), 0u);
  EXPECT_EQ(Engine::ArchetypeManager::Find("notes"), 0u);
  EXPECT_EQ(Engine::ArchetypeManager::GetName(7), "");
  EXPECT_EQ(Manager().GetArchetypePath("Bat"), ArchetypePath("Enemies/Bat.Big.txt"));
  EXPECT_EQ(Manager().GetArchetypePath("Nobody"), "");

  EXPECT_TRUE(Manager().GetArchetype(3)->GetComponents().empty());
  EXPECT_EQ(ComponentNames(*Manager().GetArchetype(1)),
            (std::vector<std::string>{"Transform", "Hierarchy"}));
  ASSERT_NE(TransformOf("Arm"), nullptr);
  EXPECT_EQ(TransformOf("Arm")->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_EQ(TransformOf("Bat")->m_Position, Math::Point3D(0, 5, 0));
  EXPECT_EQ(TransformOf("Leg")->m_Scale, Math::Vector3D(2, 2, 2));
  const Hierarchy* body = Manager().GetArchetype(2)->GetComponent<Hierarchy>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->m_Children, (std::vector<std::string>{"Arm", "Archetypes\\Leg.txt"}));

  // The editor's tree: folders below "Archetypes", names sorted.
  Engine::ArchetypeFolder root;
  Manager().BuildFolderTree(root);
  EXPECT_EQ(root.names, (std::vector<std::string>{"Arm", "Body", "Empty", "Leg"}));
  ASSERT_EQ(root.subFolders.size(), 1u);
  const Engine::ArchetypeFolder& enemies = *root.subFolders[0];
  EXPECT_EQ(enemies.name, "Enemies");
  EXPECT_EQ(enemies.names, std::vector<std::string>{"Bat"});
  ASSERT_EQ(enemies.subFolders.size(), 1u);
  EXPECT_EQ(enemies.subFolders[0]->names, std::vector<std::string>{"Worm"});
  EXPECT_EQ(root.Find("Worm"), std::make_pair(enemies.subFolders[0].get(), 0));
  EXPECT_EQ(root.Find("Nobody").second, -1);
  EXPECT_TRUE(root.Contains("Bat"));
  EXPECT_FALSE(enemies.Contains("Arm"));
}

TEST_F(ArchetypeLoad, AnUnknownComponentIsReportedWithItsFileAndTheRestLoads)
{
  const std::string path = ArchetypePath("Odd.txt");
  WriteFile(path, "Foo\n{\n  Bar { 1 2 }\n}\nTransform\n{\n  Position { 4 5 6 }\n}\n");

  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });

  EXPECT_NE(log.find("[ERROR] This component does not exist: Foo\nFile: " + path +
                     "\nLine: 1\nFunction: Engine::ArchetypeManager::AddComponentsFromStream\n"),
            std::string::npos)
    << log;
  ASSERT_NE(TransformOf("Odd"), nullptr);
  EXPECT_EQ(TransformOf("Odd")->m_Position, Math::Point3D(4, 5, 6));
  EXPECT_EQ(ComponentNames(*Manager().GetArchetype(Manager().GetIdByName("Odd"))),
            std::vector<std::string>{"Transform"});
  EXPECT_EQ(TransformOf("Worm"), Manager().GetArchetype(7)->GetComponent<Transform>());
}

TEST_F(ArchetypeLoad, TheReaderTakesCommentsRepeatedBlocksRemovalsAndStopsAtABrace)
{
  struct Case
  {
    const char* text;
    std::vector<std::string> components;
    Math::Point3D position;
    Math::Vector3D scale;
    const char* rest; // what the stream holds after the reader returned
  };
  const std::vector<Case> cases = {
    {"// heading\nTransform // note\n{\n  Position { 1 1 1 } // x\n}\n",
     {"Transform"},
     {1, 1, 1},
     {1, 1, 1},
     ""},
    {"Transform\n{\n  Position { 1 2 3 }\n}\nTransform\n{\n  Scale { 2 2 2 }\n}\n",
     {"Transform"},
     {1, 2, 3},
     {2, 2, 2},
     ""},
    {"Transform\n{\n}\n~Transform\n{\n  anything\n}\nHierarchy\n{\n}\n", {"Hierarchy"}, {}, {}, ""},
    {"~Hierarchy\n{\n}\nTransform\n{\n}\n", {"Transform"}, {0, 0, 0}, {1, 1, 1}, ""},
    {"Transform\n{\n}\n}\nHierarchy\n{\n}\n", {"Transform"}, {0, 0, 0}, {1, 1, 1}, "Hierarchy"},
    {"Foo\n{\n  Bar { 1 2\n", {}, {}, {}, ""},
    {"// only a comment", {}, {}, {}, ""},
    {"~Foo\n{", {}, {}, {}, ""},
  };
  Util::SetRemoveFileErrors(true); // no reports for Foo here
  for (const Case& c : cases)
  {
    Util::Serializer serializer;
    serializer.OpenReadText(c.text, "case");
    GameObject object;
    Engine::ArchetypeManager::AddComponentsFromStream(object, serializer);
    EXPECT_EQ(ComponentNames(object), c.components) << c.text;
    if (const Transform* transform = object.GetComponent<Transform>())
    {
      EXPECT_EQ(transform->m_Position, c.position) << c.text;
      EXPECT_EQ(transform->m_Scale, c.scale) << c.text;
    }
    std::string rest;
    serializer.stream >> rest;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST_F(ArchetypeLoad, RemoveFileErrorsRewritesEachFileInNormalisedForm)
{
  const std::string path = ArchetypePath("Messy.txt");
  WriteFile(path, "// Heading comment\n"
                  "Foo\n{\n  Bar 1\n}\n"
                  "Hierarchy\n{\n}\n"
                  "~Transform\n{\n}\n"
                  "Transform // the placement\n{\n"
                  "  Position { 1 2 3 }\n"
                  "  Scale { 1 1 1 }\n"
                  "  Unknown 5\n"
                  "}\n"
                  "Transform\n{\n  Offset { 0 0 0 }\n}\n");
  Util::SetRemoveFileErrors(true);

  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });

  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(path), "Hierarchy \n"
                            "{\n"
                            "}\n"
                            "Transform \n"
                            "{\n"
                            "  Position { 1 2 3 }\n"
                            "}\n");
  EXPECT_EQ(ReadFile(ArchetypePath("Arm.txt")), "Transform \n"
                                                "{\n"
                                                "  Position { 1 2 3 }\n"
                                                "}\n"
                                                "Hierarchy \n"
                                                "{\n"
                                                "}\n");
  EXPECT_EQ(ReadFile(ArchetypePath("Empty.txt")), "");
  // What the rewrite dropped is kept in the backups.
  bool backedUp = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ArchetypeTest::DataHome()))
    if (entry.path().filename().string().rfind("Messy--", 0) == 0)
      backedUp = ReadFile(entry.path().string()).find("Foo") != std::string::npos;
  EXPECT_TRUE(backedUp);
  // The rewrite is the program's own: no reload follows.
  const GameObject* loaded = Manager().GetArchetype(Manager().GetIdByName("Messy"));
  Util::SetRemoveFileErrors(false);
  EXPECT_TRUE(ArchetypeTest::UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Manager().GetArchetype(Manager().GetIdByName("Messy")), loaded);
}

TEST_F(ArchetypeLoad, AFileThatStopsBeforeItsEndIsReportedAndNeverRewritten)
{
  // Reproducers: a stray brace line, a name glued to a brace, and a value
  // that fails; each once dropped the rest of the file without a word, and
  // the remove-file-errors rewrite or a save then removed it from disk.
  struct Case
  {
    const char* name;
    const char* text;
    const char* report;
    const char* line;
  };
  const Case cases[] = {
    {"StrayBrace", "Transform\n{\n  Position { 1 2 3 }\n}\n}\nHierarchy\n{\n}\n",
     "word holding \"}\" outside a component block: }", "Line: 5"},
    {"GluedBrace", "Transform\n{\n}\nPatrol}\n{\n}\nHierarchy\n{\n}\n",
     "word holding \"}\" outside a component block: Patrol}", "Line: 4"},
    {"FailedValue", "Transform\n{\n  Position { 1 x 3 }\n}\nHierarchy\n{\n}\n",
     "could not be read to its end", "Line: 3"},
  };
  for (const Case& c : cases)
  {
    const std::string path = ArchetypePath(std::string(c.name) + ".txt");
    WriteFile(path, c.text);
  }
  Util::SetRemoveFileErrors(true);
  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  Util::SetRemoveFileErrors(false);

  for (const Case& c : cases)
  {
    const std::string path = ArchetypePath(std::string(c.name) + ".txt");
    const std::size_t report = log.find(c.report);
    ASSERT_NE(report, std::string::npos) << c.name << "\n" << log;
    const std::string entry = log.substr(report, log.find("[", report) - report);
    EXPECT_NE(entry.find("File: " + path + "\n" + c.line + "\n"), std::string::npos) << entry;
    // Neither the rewrite nor a save touches the file.
    EXPECT_EQ(ReadFile(path), c.text) << c.name;
    EXPECT_NE(Engine::ArchetypeManager::Find(c.name), 0u) << c.name;
    std::string saveLog;
    bool saved = true;
    saveLog = CaptureLog([&] { saved = Manager().SaveArchetype(c.name); });
    EXPECT_FALSE(saved) << c.name;
    EXPECT_NE(saveLog.find("was not read to its end"), std::string::npos) << saveLog;
    EXPECT_EQ(ReadFile(path), c.text) << c.name;
  }
  // Once the file reads whole again, it saves as before.
  const std::string mended = ArchetypePath("StrayBrace.txt");
  WriteFile(mended, "Transform\n{\n  Position { 1 2 3 }\n}\n");
  Manager().ReloadArchetype(mended);
  EXPECT_TRUE(Manager().SaveArchetype("StrayBrace"));
}

TEST_F(ArchetypeLoad, CreateCopyRenameAndDeleteKeepIdsAndRefuseWhatWouldLoseData)
{
  Manager().LoadArchetypes();
  const std::string armText = ReadFile(ArchetypePath("Arm.txt"));
  const std::string legText = ReadFile(ArchetypePath("Leg.txt"));

  // Names a user types never leave the archetypes folder nor change meaning.
  CaptureLog([&] {
    for (const char* bad : {"", "../Evil", "a/b", "a\\b", "x.y", ".."})
    {
      EXPECT_FALSE(Manager().CreateArchetype(bad)) << bad;
      EXPECT_FALSE(Manager().CopyArchetype(ArchetypePath("Arm.txt"), bad)) << bad;
      EXPECT_FALSE(Manager().RenameArchetype("Arm", bad)) << bad;
    }
  });
  EXPECT_FALSE(std::filesystem::exists(Data() + "Evil.txt"));
  EXPECT_EQ(Manager().GetArchetypeCount(), 6u);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Arm"), 1u);

  // Create: a new empty archetype under the next id; a known name does nothing.
  EXPECT_TRUE(Manager().CreateArchetype("Crate"));
  EXPECT_EQ(Engine::ArchetypeManager::Find("Crate"), 7u);
  EXPECT_EQ(ReadFile(ArchetypePath("Crate.txt")), "");
  EXPECT_FALSE(Manager().CreateArchetype("Crate"));
  EXPECT_EQ(Manager().GetArchetypeCount(), 7u);

  // Copy: refused onto a known name (the target file is left as it was).
  CaptureLog([&] { EXPECT_FALSE(Manager().CopyArchetype(ArchetypePath("Arm.txt"), "Leg")); });
  EXPECT_EQ(ReadFile(ArchetypePath("Leg.txt")), legText);
  EXPECT_TRUE(Manager().CopyArchetype(ArchetypePath("Arm.txt"), "Hand"));
  EXPECT_EQ(Engine::ArchetypeManager::Find("Hand"), 8u);
  EXPECT_EQ(ReadFile(ArchetypePath("Hand.txt")), armText);

  // Rename: refused onto a known name, and onto a file that exists without
  // being loaded; the names change only with the file.
  WriteFile(ArchetypePath("Stray.txt"), "Hierarchy\n{\n}\n");
  CaptureLog([&] {
    EXPECT_FALSE(Manager().RenameArchetype("Hand", "Leg"));
    EXPECT_FALSE(Manager().RenameArchetype("Hand", "Stray"));
  });
  EXPECT_EQ(Engine::ArchetypeManager::Find("Hand"), 8u);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Stray"), 0u);
  EXPECT_EQ(ReadFile(ArchetypePath("Stray.txt")), "Hierarchy\n{\n}\n");
  EXPECT_FALSE(Manager().RenameArchetype("Nobody", "Somebody"));

  EXPECT_TRUE(Manager().RenameArchetype("Hand", "Claw"));
  EXPECT_EQ(Engine::ArchetypeManager::Find("Hand"), 0u);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Claw"), 8u);
  EXPECT_EQ(Manager().GetArchetype(8)->GetName(), "Claw");
  EXPECT_EQ(Manager().GetArchetypePath("Claw"), ArchetypePath("Claw.txt"));
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Hand.txt")));
  EXPECT_EQ(ReadFile(ArchetypePath("Claw.txt")), armText);

  // Delete: the id stays taken, the next archetype gets a new one.
  Manager().DeleteArchetype("Claw", true);
  EXPECT_EQ(Manager().GetArchetype(8), nullptr);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Claw"), 0u);
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Claw.txt")));
  EXPECT_TRUE(Manager().CreateArchetype("Barrel"));
  EXPECT_EQ(Engine::ArchetypeManager::Find("Barrel"), 9u);

  // Forgetting a name without the file keeps the object under its id.
  const GameObject* worm = Manager().GetArchetype(6);
  Manager().DeleteArchetype("Worm", false);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Worm"), 0u);
  EXPECT_EQ(Manager().GetArchetype(6), worm);
  EXPECT_TRUE(std::filesystem::exists(ArchetypePath("Enemies/Deep/Worm.txt")));
}

// Reproducer: New "Worm" after Worm (in Enemies/Deep/) was deleted wrote
// "Archetypes/Worm.txt" at the top, so that the deleted file put back later
// was "not loaded" as a second file of the name at every start.  New, Copy
// and Rename to a deleted archetype's name use its place; other names keep
// theirs, and after a new start no place is remembered.
TEST_F(ArchetypeLoad, NewCopyAndRenameToADeletedArchetypesNameUseItsPlace)
{
  Manager().LoadArchetypes();
  const std::string worm = ArchetypePath("Enemies/Deep/Worm.txt");
  const std::string armText = ReadFile(ArchetypePath("Arm.txt"));
  const struct
  {
    const char* what;
    std::function<bool()> make;
    std::string text;
  } cases[] = {
    {"New", [this] { return Manager().CreateArchetype("Worm"); }, ""},
    {"Copy", [this] { return Manager().CopyArchetype(ArchetypePath("Arm.txt"), "Worm"); }, armText},
    {"Rename", [this] { return Manager().RenameArchetype("Arm", "Worm"); }, armText},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Manager().DeleteArchetype("Worm", true);
    ASSERT_FALSE(std::filesystem::exists(worm));
    EXPECT_EQ(Manager().NewArchetypePath("Worm"), worm);
    EXPECT_EQ(Manager().CopiedPath(ArchetypePath("Arm.txt"), "Worm"), worm);
    ASSERT_TRUE(c.make());
    EXPECT_EQ(Manager().GetArchetypePath("Worm"), worm);
    EXPECT_EQ(ReadFile(worm), c.text);
    EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Worm.txt")));
  }
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Arm.txt")));
  // Taken again, the name has its own place: another's goes beside its
  // source, or to the top.
  EXPECT_EQ(Manager().CopiedPath(ArchetypePath("Leg.txt"), "Hand"), ArchetypePath("Hand.txt"));
  EXPECT_EQ(Manager().NewArchetypePath("Hand"), ArchetypePath("Hand.txt"));

  // A new start remembers no deleted file: New goes to the top.
  Manager().DeleteArchetype("Worm", true);
  Engine::ArchetypeManager::Destroy();
  Manager().LoadArchetypes();
  EXPECT_EQ(Manager().NewArchetypePath("Worm"), ArchetypePath("Worm.txt"));
}

// Reproducer: archetype files whose names a room file cannot hold (Gu}ard,
// Big Crate, written by a rename or New that refused nothing) loaded, and
// every room holding one of their objects was taken apart.  Each is now one
// ERROR naming the file and why, and is left out; names of any script load,
// words a joiner or a variation selector shapes among them (reproducer:
// those files were left out at every start).
TEST_F(ArchetypeLoad, FilesWhoseNamesTheRuleRefusesAreOneErrorEachAndLeftOut)
{
  // The last three hold characters that show nothing: an invisible
  // separator, a zero-width space and a private-use character; then the
  // joiners and selectors that shape nothing where they stand.
  std::vector<std::string> refused = {
    "Gu}ard",           "Big Crate", "Cr\"ate",           "{",
    "Crate{2}",         "Caf\xE9",   "Guard\xE2\x81\xA3", "Guard\xE2\x80\x8B",
    "Guard\xEE\x80\x80"};
  for (const std::string& unshaped : TestSupport::UnshapedJoinersAndSelectors())
    refused.push_back(unshaped);
  for (const std::string& name : refused)
    WriteFile(ArchetypePath(name + ".txt"), "Transform\n{\n}\n");
  WriteFile(ArchetypePath("Enemies/Tr ap.Big.txt"), "Transform\n{\n}\n");
  std::vector<std::string> allowed = {"\xD0\xAF\xD1\x89\xD0\xB8\xD0\xBA", "\xF0\x9F\x93\xA6",
                                      "Transform", "Objects"};
  for (const std::string& word : TestSupport::ShapedWords())
    allowed.push_back(word);
  for (const std::string& name : allowed)
    WriteFile(ArchetypePath(name + ".txt"), "Transform\n{\n  Position { 0 2 0 }\n}\n");

  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  // Named as a person can read them, with how to bring them back.
  const auto reported = [&log](const std::string& name, const std::string& path) {
    return log.find("[ERROR] The archetype file is left out: no archetype can have its name, " +
                    Util::ShownText(name) + ". " + Util::NameRefusal(name) +
                    " The rooms keep their objects of that name as the room files give them." +
                    " Rename the file to a name an archetype can have and start the game again "
                    "to bring the archetype back.\nFile: " +
                    Util::ShownText(path)) != std::string::npos;
  };
  for (const std::string& name : refused)
  {
    EXPECT_TRUE(reported(name, ArchetypePath(name + ".txt"))) << name << log;
    EXPECT_EQ(Engine::ArchetypeManager::Find(name), 0u) << name;
  }
  EXPECT_TRUE(reported("Tr ap", ArchetypePath("Enemies/Tr ap.Big.txt"))) << log;
  EXPECT_EQ(Occurrences(log, "[ERROR]"), refused.size() + 1) << log;
  // The characters that show nothing are written out, never put in raw.
  for (const char* escaped : {"Guard\\u{2063}", "Guard\\u{200B}", "Guard\\u{E000}"})
    EXPECT_NE(log.find(std::string("can have its name, ") + escaped + ". "), std::string::npos)
      << escaped << log;
  for (const char* raw : {"\xE2\x81\xA3", "\xE2\x80\x8B", "\xEE\x80\x80"})
    EXPECT_EQ(log.find(raw), std::string::npos) << Util::ShownText(raw);
  for (const std::string& name : allowed)
  {
    ASSERT_NE(TransformOf(name), nullptr) << name;
    EXPECT_EQ(TransformOf(name)->m_Position, Math::Point3D(0, 2, 0)) << name;
  }
  // The fixture's six and the allowed.
  EXPECT_EQ(Manager().GetArchetypeCount(), 6u + allowed.size());
}

// New, Copy and Rename (and Upload, which makes its archetype as New does)
// refuse every kind the name rule refuses, a name the manager holds and a
// file already there, saying why, with no report at all when asked for the
// reason (the window shows it) and a WARNING otherwise; nothing is written.
TEST_F(ArchetypeLoad, NamesGivenToArchetypesAreRefusedWithTheirReasonAndWriteNothing)
{
  Manager().LoadArchetypes();
  WriteFile(ArchetypePath("Stray.txt"), "Hierarchy\n{\n}\n");
  const auto listing = [this] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Data()))
      if (entry.is_regular_file())
        files.emplace_back(entry.path().string(), ReadFile(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = listing();
  const struct
  {
    std::string name;
    std::string reason;
  } cases[] = {
    {"", Util::NameRefusal("")},
    {" Arm2", Util::NameRefusal(" Arm2")},
    {"Arm2 ", Util::NameRefusal("Arm2 ")},
    {"Big Crate", Util::NameRefusal("Big Crate")},
    {"Tab\tArm", Util::NameRefusal("Tab\tArm")},
    {"Line\nArm", Util::NameRefusal("Line\nArm")},
    {"Gu}ard", Util::NameRefusal("Gu}ard")},
    {"{", Util::NameRefusal("{")},
    {"Crate{2}", Util::NameRefusal("Crate{2}")},
    {"Cr\"ate", Util::NameRefusal("Cr\"ate")},
    {"../Evil", Util::NameRefusal("../Evil")},
    {"a\\b", Util::NameRefusal("a\\b")},
    {"x.y", Util::NameRefusal("x.y")},
    {std::string(300, 'n'), Util::NameRefusal(std::string(300, 'n'))},
    {"Caf\xE9", Util::NameRefusal("Caf\xE9")},
    {"Arm\xE2\x80\x8B", Util::NameRefusal("Arm\xE2\x80\x8B")},
    {"Leg", "An archetype of the name Leg already exists."},
    {"Stray", "The file " + ArchetypePath("Stray.txt") + " is there already."},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.reason.empty());
    const std::string quiet = CaptureLog([&] {
      std::string why;
      EXPECT_FALSE(Manager().CreateArchetype(c.name, &why));
      EXPECT_EQ(why, c.reason);
      why.clear();
      EXPECT_FALSE(Manager().CopyArchetype(ArchetypePath("Arm.txt"), c.name, &why));
      EXPECT_EQ(why, c.reason);
      why.clear();
      EXPECT_FALSE(Manager().RenameArchetype("Arm", c.name, &why));
      EXPECT_EQ(why, c.reason);
    });
    EXPECT_EQ(quiet, "");
    const std::string warned = CaptureLog([&] { EXPECT_FALSE(Manager().CreateArchetype(c.name)); });
    // The name as a person can read it (a line break or an odd byte
    // escaped).
    EXPECT_NE(warned.find("[WARNING] No archetype is given the name " + Util::ShownText(c.name) +
                          ": " + c.reason),
              std::string::npos)
      << warned;
    EXPECT_EQ(warned.find("[ERROR]"), std::string::npos) << warned;
    EXPECT_EQ(listing(), before);
  }
  EXPECT_EQ(Manager().GetArchetypeCount(), 6u);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Arm"), 1u);
}

TEST_F(ArchetypeLoad, ASecondFileOfTheSameNameIsReportedAndTheFirstKept)
{
  const std::string second = ArchetypePath("Enemies/Arm.txt");
  WriteFile(second, "Transform\n{\n  Position { 9 9 9 }\n}\n");

  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });

  EXPECT_NE(log.find("[ERROR] Two archetype files have the name Arm: " + ArchetypePath("Arm.txt") +
                     " and " + second),
            std::string::npos)
    << log;
  EXPECT_EQ(Engine::ArchetypeManager::Find("Arm"), 1u);
  EXPECT_EQ(Manager().GetArchetypePath("Arm"), ArchetypePath("Arm.txt"));
  EXPECT_EQ(TransformOf("Arm")->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_EQ(Manager().GetArchetypeCount(), 6u);
}
}

namespace
{
TEST_F(ArchetypeLoad, TheSampleArchetypesLoadWithoutReportsAndAreInWrittenForm)
{
  Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
  // Sample archetypes use the sample Lua component types, and their
  // variables compare through the sample global script.
  const std::string log = CaptureLog([&] {
    LuaSystem::Get().Initialize();
    Manager().LoadArchetypes();
  });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  ASSERT_GE(Manager().GetArchetypeCount(), 3u);
  for (const auto& [name, id] : Manager().GetNameMap())
  {
    Util::Serializer writer;
    writer.OpenWriteText(name);
    Manager().GetArchetype(id)->WriteStream(writer, nullptr);
    EXPECT_EQ(writer.GetText(), ReadFile(Manager().GetArchetypePath(name))) << name;
  }
  EXPECT_NE(Engine::ArchetypeManager::Find("Lantern"), 0u);
}
}

namespace
{
const char* const kMessy = "// a comment the rewrite drops\nHierarchy\n{\n}\nTransform\n{\n}\n";

// Every backup of a file of that name below the application-data folder.
int BackupCount(const std::string& prefix)
{
  int count = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(ArchetypeTest::DataHome(), error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->path().filename().string().rfind(prefix, 0) == 0)
      ++count;
  return count;
}
}

TEST_F(ArchetypeLoad, RemoveFileErrorsNeverWritesThroughALinkOrOutsideTheDataFolder)
{
  const std::string outside =
    ArchetypeTest::DataHome() + "outside-" + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(outside);
  WriteFile(outside + "Target.txt", kMessy);
  WriteFile(outside + "Folder/Deep/Far.txt", kMessy);
  std::filesystem::create_symlink(outside + "Target.txt", ArchetypePath("Linked.txt"));
  std::filesystem::create_symlink(outside + "Folder", ArchetypePath("LinkedFolder"));

  Util::SetRemoveFileErrors(true);
  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  Util::SetRemoveFileErrors(false);

  // Both are loaded, neither is rewritten, and each link is reported.
  EXPECT_NE(Engine::ArchetypeManager::Find("Linked"), 0u);
  EXPECT_NE(Engine::ArchetypeManager::Find("Far"), 0u);
  EXPECT_EQ(ReadFile(outside + "Target.txt"), kMessy);
  EXPECT_EQ(ReadFile(outside + "Folder/Deep/Far.txt"), kMessy);
  EXPECT_TRUE(std::filesystem::is_symlink(ArchetypePath("Linked.txt")));
  EXPECT_NE(log.find("[WARNING] The file " + ArchetypePath("Linked.txt") + " is a link to"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("LinkedFolder/Deep/Far.txt lies at"), std::string::npos) << log;
  std::filesystem::remove_all(outside);
}

TEST_F(ArchetypeLoad, WithoutABackupNoFileIsRewrittenSavedOrDeleted)
{
  const std::string path = ArchetypePath("Messy.txt");
  WriteFile(path, kMessy);
  const std::string backups = Util::GetAppDataDirectory() + "Backup";
  std::filesystem::remove_all(backups);
  WriteFile(backups, "a file where the backup folder should be");

  Util::SetRemoveFileErrors(true);
  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  Util::SetRemoveFileErrors(false);
  EXPECT_EQ(ReadFile(path), kMessy);
  EXPECT_NE(log.find("[ERROR] The file " + path + " could not be backed up"), std::string::npos)
    << log;
  Manager()
    .GetArchetypeForEdit(Manager().GetIdByName("Messy"))
    ->AddComponentUninitialized("Hierarchy");
  std::string saveLog = CaptureLog([&] { EXPECT_FALSE(Manager().SaveArchetype("Messy")); });
  EXPECT_EQ(ReadFile(path), kMessy);
  CaptureLog([&] { Manager().DeleteArchetype("Messy", true); });
  EXPECT_EQ(ReadFile(path), kMessy);
  std::filesystem::remove(backups);
}

TEST_F(ArchetypeLoad, AReloadUnderRemoveFileErrorsNeverRewritesTheFile)
{
  Manager().LoadArchetypes();
  FileWatcher::Get().Update(0.0f);
  const unsigned id = Engine::ArchetypeManager::Find("Arm");
  ASSERT_NE(id, 0u);
  const GameObject* before = Manager().GetArchetype(id);

  Util::SetRemoveFileErrors(true);
  WriteFile(ArchetypePath("Arm.txt"), kMessy);
  const bool reloaded =
    ArchetypeTest::UpdateWatcherUntil([&] { return Manager().GetArchetype(id) != before; });
  Util::SetRemoveFileErrors(false);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(ReadFile(ArchetypePath("Arm.txt")), kMessy);
  EXPECT_EQ(BackupCount("Arm--"), 0);
}

// Reproducer: a file that ends inside an open block (the first tenth of the
// sample's Guard.txt) loaded without a word as an archetype without its mesh
// and enemy components.  It is an error naming the file and the line where
// the open block began; the file counts as not read whole: neither the
// normalising rewrite nor a save writes it back.
TEST_F(ArchetypeLoad, AFileCutShortInsideABlockIsReportedWithTheLineWhereTheBlockOpened)
{
  const std::string guard =
    ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Archetypes/Guard.txt");
  ASSERT_GT(guard.size(), 100u);
  const struct
  {
    std::string name;
    std::string text;
    std::size_t line;
  } cases[] = {
    {"Guard", guard.substr(0, guard.size() / 10), 2},
    {"InString", "Transform\n{\n}\nHierarchy\n{\n  Children\n  {\n    \"Arm } and more", 5},
    {"InNested", "Hierarchy\n{\n}\nTransform\n{\n  Position\n  {\n    1 2", 5},
    {"AfterName", "Transform\n{\n  Position { 1 2 3 }\n  Scale", 2},
  };
  for (const auto& c : cases)
    WriteFile(ArchetypePath(c.name + ".txt"), c.text);

  Util::SetRemoveFileErrors(true);
  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  Util::SetRemoveFileErrors(false);

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = ArchetypePath(c.name + ".txt");
    const std::string line = std::to_string(c.line);
    EXPECT_NE(log.find("[ERROR] The archetype file ends inside the block that opens at line " +
                       line + ": it was cut short.\nFile: " + path + "\nLine: " + line + "\n"),
              std::string::npos)
      << log;
    EXPECT_EQ(ReadFile(path), c.text);
    ASSERT_NE(Engine::ArchetypeManager::Find(c.name), 0u);
    bool saved = true;
    CaptureLog([&] { saved = Manager().SaveArchetype(c.name); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), c.text);
  }
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
  // The whole files of the folder are not reported.
  EXPECT_EQ(log.find("Arm.txt"), std::string::npos) << log;
}

// Reproducer: the sample's Guard.txt cut right after "Patrol" (as a save cut
// short leaves it) loaded as whole, with a default Patrol and without the
// components that followed.  It is an error naming the file and the line of
// the name; nothing is added for the name, and the file is never written
// back.  A name that is an unknown component or a removal is no different.
TEST_F(ArchetypeLoad, AFileThatEndsRightAfterAComponentNameIsReportedWithItsLine)
{
  const std::string guard =
    ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Archetypes/Guard.txt");
  const std::size_t patrol = guard.find("\nPatrol\n");
  ASSERT_NE(patrol, std::string::npos);
  const std::string patrolLine =
    std::to_string(2 + std::count(guard.begin(), guard.begin() + patrol, '\n'));
  const struct
  {
    std::string name;
    std::string text;
    std::string line;
  } cases[] = {
    {"Guard", guard.substr(0, patrol + 7), patrolLine},
    {"Blank", "Transform\n{\n}\nHierarchy  // the rest was lost\n\n", "4"},
    {"Unknown", "Transform\n{\n}\nNoSuchComponent", "4"},
    {"Removal", "Transform\n{\n}\n~Transform", "4"},
  };
  for (const auto& c : cases)
    WriteFile(ArchetypePath(c.name + ".txt"), c.text);

  Util::SetRemoveFileErrors(true);
  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  Util::SetRemoveFileErrors(false);

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = ArchetypePath(c.name + ".txt");
    EXPECT_EQ(Occurrences(log, "[ERROR] The archetype file ends right after a component's name, "
                               "without its block: it was cut short.\nFile: " +
                                 path + "\nLine: " + c.line +
                                 "\nThe component is not added, and the file is not rewritten.\n"),
              1u)
      << log;
    const GameObject* archetype = Manager().GetArchetype(Engine::ArchetypeManager::Find(c.name));
    ASSERT_NE(archetype, nullptr);
    EXPECT_NE(archetype->GetComponent<Transform>(), nullptr);
    EXPECT_EQ(archetype->FindComponentByName("Patrol"), nullptr);
    EXPECT_EQ(archetype->FindComponentByName("Hierarchy"), nullptr);
    bool saved = true;
    CaptureLog([&] { saved = Manager().SaveArchetype(c.name); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), c.text);
  }
  EXPECT_EQ(Occurrences(log, "right after a component's name"), 4u) << log;
}

// Reproducer: an archetype folder that cannot be read showed only as the
// archetypes missing later ("Archetype with the name ... does not exist!"),
// never naming the folder.  The folder is named once with the system's
// reason.  A file in its place fails for every account; mode 000 only where
// the test cannot read it.
TEST_F(ArchetypeLoad, AnArchetypeFolderThatCannotBeReadIsNamedOnceWithTheReason)
{
  const std::string root = Data() + "Archetypes/";
  std::filesystem::rename(Data() + "Archetypes", Data() + "Stored");
  WriteFile(Data() + "Archetypes", "a file where the folder should be");
  std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  EXPECT_EQ(Occurrences(log, "[ERROR] Cannot read the folder \"" + root +
                               "\": Not a directory; the files in it are left out.\n"),
            1u)
    << log;
  EXPECT_EQ(Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_EQ(Manager().GetArchetypeCount(), 0u);

  std::filesystem::remove(Data() + "Archetypes");
  std::filesystem::rename(Data() + "Stored", Data() + "Archetypes");
  TestSupport::UnreadablePath enemies(root + "Enemies");
  if (!enemies.IsUnreadable())
    GTEST_SKIP() << "this account lists folders of mode 000";
  log = CaptureLog([&] { Manager().LoadArchetypes(); });
  EXPECT_EQ(Occurrences(log, "[ERROR] Cannot read the folder \"" + root +
                               "Enemies/\": Permission denied; the files in it are left out.\n"),
            1u)
    << log;
  EXPECT_EQ(Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_NE(Engine::ArchetypeManager::Find("Arm"), 0u);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Bat"), 0u);
}

// Reproducer: a second block of one component type was read into the same
// component without a word, and 10,000 blocks of unknown components made
// 10,000 log entries.  The second block is a warning naming the file and
// line; the first unknown components are named with their lines, and the
// later ones share one text that the log counts.
TEST_F(ArchetypeLoad, ASecondBlockIsAWarningAndUnknownComponentsAfterTheFirstAreCounted)
{
  std::string text = "Transform\n{\n  Position { 1 2 3 }\n}\n";
  for (int i = 0; i < 10000; ++i)
    text += "Unknown" + std::to_string(i) + "\n{\n  Value 1\n}\n";
  text += "Transform\n{\n  Scale { 2 2 2 }\n}\n";
  const std::string path = ArchetypePath("Many.txt");
  WriteFile(path, text);

  const TestSupport::ScopedReportAnswer ignore("ignore");
  const std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });

  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Occurrences(log, "[ERROR] This component does not exist: Unknown" +
                                 std::to_string(i) + "\nFile: " + path +
                                 "\nLine: " + std::to_string(5 + 4 * i) + "\n"),
              1u)
      << i << log.substr(0, 2000);
  EXPECT_NE(log.find("[ERROR] Another component that does not exist, after the first one at "
                     "line 5\nFile: " +
                     path + "\n"),
            std::string::npos)
    << log.substr(0, 2000);
  EXPECT_EQ(Occurrences(log, "Unknown10\n"), 0u);
  // The first ten reports, the first of the counted ones, and their counts
  // at 10, 100 and 1000.
  EXPECT_LE(Occurrences(log, "[ERROR]"), 14u) << log.substr(0, 4000);
  EXPECT_NE(log.find("[WARNING] The component Transform has a second block; its entries are read "
                     "into the component of the first.\nFile: " +
                     path + "\nLine: 40005\n"),
            std::string::npos)
    << log.substr(0, 4000);
  ASSERT_NE(TransformOf("Many"), nullptr);
  EXPECT_EQ(TransformOf("Many")->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_EQ(TransformOf("Many")->m_Scale, Math::Vector3D(2, 2, 2));
}

// Reproducer: 100,000 repeated blocks of one component in an archetype file
// wrote one WARNING each, uncounted (3.2 MB of file gave 27.9 MB of log),
// and all of them again at every read of the file.  The first ten are named
// with their lines, the later ones share one text that the log counts, and
// a second read adds only to the counts.
TEST_F(ArchetypeLoad, RepeatedBlocksOfAComponentAreCountedAsOtherDataReportsAre)
{
  constexpr int kBlocks = 20000;
  std::string text;
  for (int i = 0; i < kBlocks; ++i)
    text += "Transform\n{\n  Scale { 2 2 2 }\n}\n";
  const std::string path = ArchetypePath("Repeated.txt");
  WriteFile(path, text);

  std::string log = CaptureLog([&] { Manager().LoadArchetypes(); });
  const std::string warning = "[WARNING] The component Transform has a second block; its entries "
                              "are read into the component of the first.\nFile: " +
                              path + "\nLine: ";
  EXPECT_EQ(Occurrences(log, warning), 10u) << log.substr(0, 4000);
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(Occurrences(log, warning + std::to_string(1 + 4 * i) + "\n"), 1u) << i;
  // The counted text at its 1st, 10th, 100th, 1000th and 10,000th time.
  const std::string more =
    "More second blocks of components, after the first one at line 5\nFile: " + path + "\n";
  EXPECT_EQ(Occurrences(log, more), 5u) << log.substr(0, 4000);
  EXPECT_EQ(Occurrences(log, "[WARNING]"), 15u);
  ASSERT_NE(TransformOf("Repeated"), nullptr);
  EXPECT_EQ(TransformOf("Repeated")->m_Scale, Math::Vector3D(2, 2, 2));

  log = CaptureLog([&] { Manager().ReloadArchetype(path); });
  EXPECT_EQ(Occurrences(log, "[WARNING]"), 0u) << log.substr(0, 4000);
}

// Reproducer: a component name without the "{" of its block took everything
// up to the next "{" as what came before its block, and the block after it
// as its own: the next component was lost, and the named one came with its
// default values.  Now it is one ERROR naming the file and the name's line;
// its entries are passed over up to its "}" (or the next component's name),
// it adds nothing (a component the object has keeps its values), and the
// blocks after it are read.
TEST_F(ArchetypeLoad, AComponentNameWithoutItsBraceIsOneErrorAndTheBlocksAfterItAreRead)
{
  struct Case
  {
    const char* text;
    std::vector<std::string> components;
    Math::Point3D position;
    Math::Vector3D scale;
    const char* error; // the report's first line, without the "[ERROR] "
    unsigned line;
    const char* rest; // what the stream holds after the reader returned
  };
  const std::string noBrace = "No \"{\" follows the component name ";
  const std::string notAdded = ": the entries after it are passed over, and the component is "
                               "not added.";
  const std::string kept = ": the entries after it are passed over, and the component keeps "
                           "the values it had.";
  const std::string removed = ": the entries after it are passed over, and the component is "
                              "removed.";
  const std::string transformNotAdded = noBrace + "Transform" + notAdded;
  const std::string transformKept = noBrace + "Transform" + kept;
  const std::string removalMade = noBrace + "~Transform" + removed;
  const std::vector<Case> cases = {
    // The "{" line deleted.
    {"Transform\n  Position { 1 2 3 }\n}\nHierarchy\n{\n}\n",
     {"Hierarchy"},
     {},
     {},
     transformNotAdded.c_str(),
     1,
     ""},
    // A block of nested blocks, strings holding braces and comments.
    {"Transform // the player\n  Position\n  {\n    1 2 3\n  }\n  Name \"a } b {\" // }\n"
     "}\nHierarchy\n{\n}\n",
     {"Hierarchy"},
     {},
     {},
     transformNotAdded.c_str(),
     1,
     ""},
    // A name without any block: the next component is not taken for its
    // entries.
    {"Transform\nHierarchy\n{\n}\n", {"Hierarchy"}, {}, {}, transformNotAdded.c_str(), 1, ""},
    {"Transform\n}\nHierarchy\n{\n}\n", {"Hierarchy"}, {}, {}, transformNotAdded.c_str(), 1, ""},
    {"Transform\n  Scale\nHierarchy\n{\n}\n",
     {"Hierarchy"},
     {},
     {},
     transformNotAdded.c_str(),
     1,
     ""},
    // A second block without its "{": the first block's values stay.
    {"Transform\n{\n  Scale { 2 2 2 }\n}\nTransform\n  Position { 1 2 3 }\n}\nHierarchy\n{\n}\n",
     {"Transform", "Hierarchy"},
     {0, 0, 0},
     {2, 2, 2},
     transformKept.c_str(),
     5,
     ""},
    // In an object of a larger file: a "}" left of the name closes the
    // object, one under it the block.
    {"    Hierarchy\n    {\n    }\n    Transform\n      Position { 1 2 3 }\n    }\n  }\nAfter",
     {"Hierarchy"},
     {},
     {},
     transformNotAdded.c_str(),
     4,
     "After"},
    {"    Hierarchy\n    {\n    }\n    Transform\n  }\nAfter",
     {"Hierarchy"},
     {},
     {},
     transformNotAdded.c_str(),
     4,
     "After"},
    {"    Transform\n      Position { 1 2 3 } }\n  }\nAfter",
     {},
     {},
     {},
     transformNotAdded.c_str(),
     1,
     "After"},
    // A removal without its "{" removes, and the next block is read.
    {"Transform\n{\n}\n~Transform\nHierarchy\n{\n}\n",
     {"Hierarchy"},
     {},
     {},
     removalMade.c_str(),
     4,
     ""},
    // An unknown name without its "{" is that error alone, and the next
    // block is read.
    {"Foo\n  Bar 1\n}\nTransform\n{\n  Position { 1 2 3 }\n}\n",
     {"Transform"},
     {1, 2, 3},
     {1, 1, 1},
     "This component does not exist: Foo",
     1,
     ""},
    // A comment between the name and its "{" is no missing "{".
    {"Transform // note\n// more\n{\n  Position { 1 2 3 }\n}\n",
     {"Transform"},
     {1, 2, 3},
     {1, 1, 1},
     nullptr,
     0,
     ""},
  };
  const TestSupport::ScopedReportAnswer ignore("ignore");
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    // A name of its own, so that the log does not count one case's report
    // as a repeat of another's.
    const std::string name = "case" + std::to_string(&c - cases.data()) + ".txt";
    Util::Serializer serializer;
    serializer.OpenReadText(c.text, name);
    GameObject object;
    const std::string log =
      CaptureLog([&] { Engine::ArchetypeManager::AddComponentsFromStream(object, serializer); });
    EXPECT_EQ(ComponentNames(object), c.components);
    if (const Transform* transform = object.GetComponent<Transform>())
    {
      EXPECT_EQ(transform->m_Position, c.position);
      EXPECT_EQ(transform->m_Scale, c.scale);
    }
    std::string rest;
    serializer.stream >> rest;
    EXPECT_EQ(rest, c.rest);
    if (!c.error)
    {
      EXPECT_EQ(Occurrences(log, "[ERROR]"), 0u) << log;
      continue;
    }
    EXPECT_EQ(Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "[ERROR] " + std::string(c.error) + "\nFile: " + name +
                                 "\nLine: " + std::to_string(c.line) + "\n"),
              1u)
      << log;
  }
}

// The sample guard with the "{" under its Patrol deleted, as a person would
// delete it: one ERROR with the file and Patrol's line, at the start and at
// every read while the game runs; the guard keeps its other components (it
// still chases players), and its file is neither rewritten nor saved over.
TEST_F(ArchetypeLoad, TheGuardWithoutTheBraceOfItsPatrolKeepsItsOtherComponents)
{
  const std::string samples = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";
  const std::string guard = ReadFile(samples + "Archetypes/Guard.txt");
  const std::size_t patrol = guard.find("\nPatrol\n{\n");
  ASSERT_NE(patrol, std::string::npos);
  const std::string text = guard.substr(0, patrol + 8) + guard.substr(patrol + 10);
  const std::string line =
    std::to_string(2 + std::count(guard.begin(), guard.begin() + patrol, '\n'));
  const std::string path = ArchetypePath("Guard.txt");
  WriteFile(path, text);
  const std::string data = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(samples);
  CaptureLog([] { LuaSystem::Get().Initialize(); });
  Util::File::SetDataDirectory(data);

  const TestSupport::ScopedReportAnswer ignore("ignore");
  const std::string report = "[ERROR] No \"{\" follows the component name Patrol: the entries "
                             "after it are passed over, and the component is not added.\nFile: " +
                             path + "\nLine: " + line + "\n";
  for (const bool again : {false, true})
  {
    SCOPED_TRACE(again ? "read again" : "first read");
    const std::string log = CaptureLog([&] {
      if (again)
        Manager().ReloadArchetype(path);
      else
        Manager().LoadArchetypes();
    });
    if (!again)
    {
      EXPECT_EQ(Occurrences(log, "[ERROR]"), 1u) << log;
      EXPECT_EQ(Occurrences(log, report), 1u) << log;
    }
    const GameObject* archetype = Manager().GetArchetype(Engine::ArchetypeManager::Find("Guard"));
    ASSERT_NE(archetype, nullptr);
    EXPECT_EQ(
      ComponentNames(*archetype),
      (std::vector<std::string>{"Transform", "Mesh", "EnemyTargetClosestPlayer_", "EnemyBrain"}));
  }
  bool saved = true;
  CaptureLog([&] { saved = Manager().SaveArchetype("Guard"); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(path), text);
}
