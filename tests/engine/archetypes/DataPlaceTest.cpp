// Where an object's data was read, as its reports name it: the reader keeps
// the file and line of every object, component and entry it reads, and the
// objects made from an archetype share them.
#include "ArchetypeTestSupport.h"

#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "support/MemoryInUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using ArchetypeTest::WriteFile;

class ArchetypePlace : public ArchetypeTest::DataFolderTest
{
};

// Reproducer: the place was found by reading the archetype's file again
// for every report, so a file edited or removed since its read gave the
// wrong line or none.
TEST_F(ArchetypePlace, ReportsNameWhereTheReaderTookTheDataAfterTheFileChangedOrWentAway)
{
  const std::string path = ArchetypePath("Placed.txt");
  WriteFile(path, "// a lamp\n"
                  "Transform\n"
                  "{\n"
                  "  Scale { 1 1 1 }\n"
                  "  // its height\n"
                  "  Position { 0 2 0 }\n"
                  "}\n"
                  "\n"
                  "Hierarchy\n"
                  "{\n"
                  "  Children\n"
                  "  {\n"
                  "    \"Arm\"\n"
                  "  }\n"
                  "}\n");
  CaptureLog([&] { Manager().ReloadArchetype(path); });
  const GameObject* archetype = Manager().GetArchetype(Manager().GetIdByName("Placed"));
  ASSERT_NE(archetype, nullptr);
  const std::unique_ptr<GameObject> object = archetype->Clone();

  // The file changes (its lines move) and then goes away, unread.
  WriteFile(path, "\n\n\n\nTransform\n{\n}\n");
  std::filesystem::remove(path);

  const std::string file = "\nObject: Placed\nFile: " + path;
  const struct
  {
    const char* component;
    const char* entry;
    std::string place;
  } cases[] = {
    {"", "", file},
    {"Transform", "", file + "\nLine: 2"},
    {"Transform", "Position", file + "\nLine: 6"},
    {"Transform", "Scale", file + "\nLine: 4"},
    // An entry the block does not hold: the block.
    {"Transform", "Rotation", file + "\nLine: 2"},
    {"Hierarchy", "Children", file + "\nLine: 11"},
    // A component the object does not have: the object.
    {"Camera", "", file},
  };
  for (const GameObject* from : {archetype, static_cast<const GameObject*>(object.get())})
    for (const auto& c : cases)
    {
      SCOPED_TRACE(std::string(c.component) + " " + c.entry);
      EXPECT_EQ(Engine::DataPlace(*from, c.component, c.entry), c.place);
    }
  // A component names its owner and its own block.
  Component* transform = object->FindComponentByName("Transform");
  ASSERT_NE(transform, nullptr);
  transform->SetOwner(object.get());
  EXPECT_EQ(Engine::DataPlace(*transform, "Position"), file + "\nLine: 6");
}

TEST_F(ArchetypePlace, AComponentNotReadFromAFileNamesItsObjectsPlace)
{
  const std::string path = ArchetypePath("Bare.txt");
  WriteFile(path, "Transform\n{\n}\n");
  CaptureLog([&] { Manager().ReloadArchetype(path); });
  const GameObject* archetype = Manager().GetArchetype(Manager().GetIdByName("Bare"));
  ASSERT_NE(archetype, nullptr);
  std::unique_ptr<GameObject> object = archetype->Clone();
  object->AddComponentUninitialized("Hierarchy");
  EXPECT_EQ(Engine::DataPlace(*object, "Hierarchy", "Children"), "\nObject: Bare\nFile: " + path);

  // An object that no file gave has its name alone.
  GameObject made;
  made.SetName("Made");
  made.AddComponentUninitialized("Transform");
  EXPECT_EQ(Engine::DataPlace(made, "Transform", "Position"), "\nObject: Made");
}
}

namespace
{
// The line (from 1) of the first line of the text that holds the word.
std::size_t LineHolding(const std::string& text, const std::string& word)
{
  const std::size_t at = text.find(word);
  return at == std::string::npos ? 0 : 1 + std::count(text.begin(), text.begin() + at, '\n');
}

// The editor writes an archetype in its own form (without comments); its
// reports then name the lines of the file as saved, not as last read.
TEST_F(ArchetypePlace, AnArchetypeSavedByTheEditorNamesTheLinesOfTheSavedFile)
{
  const std::string path = ArchetypePath("Saved.txt");
  WriteFile(path, "// notes\n// more notes\n\nTransform\n{\n  // up\n  Position { 0 2 0 }\n}\n");
  CaptureLog([&] { Manager().ReloadArchetype(path); });
  const GameObject* archetype = Manager().GetArchetype(Manager().GetIdByName("Saved"));
  ASSERT_NE(archetype, nullptr);
  EXPECT_EQ(Engine::DataPlace(*archetype, "Transform", "Position"),
            "\nObject: Saved\nFile: " + path + "\nLine: 7");

  // A change, so that there is something to save.
  Manager()
    .GetArchetypeForEdit(Manager().GetIdByName("Saved"))
    ->AddComponentUninitialized("Hierarchy");
  ASSERT_TRUE(Manager().SaveArchetype("Saved"));
  const std::string saved = ArchetypeTest::ReadFile(path);
  ASSERT_NE(LineHolding(saved, "Position"), 7u) << saved;
  const std::string file = "\nObject: Saved\nFile: " + path + "\nLine: ";
  EXPECT_EQ(Engine::DataPlace(*archetype, "Transform"),
            file + std::to_string(LineHolding(saved, "Transform")));
  EXPECT_EQ(Engine::DataPlace(*archetype, "Transform", "Position"),
            file + std::to_string(LineHolding(saved, "Position")));
  // Objects made from it from now on name the same lines.
  EXPECT_EQ(Engine::DataPlace(*archetype->Clone(), "Transform", "Position"),
            file + std::to_string(LineHolding(saved, "Position")));
}
}

namespace
{
// An object whose component came from the archetype as it was names the
// archetype as it is once the change reaches it (the editor applies an
// edited archetype to the objects made from it).
TEST_F(ArchetypePlace, AnObjectTakesTheArchetypesNewPlacesWithItsChange)
{
  const std::string path = ArchetypePath("Moved.txt");
  WriteFile(path, "Transform\n{\n  Position { 0 2 0 }\n}\n");
  CaptureLog([&] { Manager().ReloadArchetype(path); });
  const unsigned id = Manager().GetIdByName("Moved");
  const std::unique_ptr<GameObject> before = Manager().GetArchetype(id)->Clone();
  const std::unique_ptr<GameObject> object = before->Clone();

  WriteFile(path, "// moved down\n\nTransform\n{\n  Scale { 2 2 2 }\n  Position { 0 3 0 }\n}\n");
  CaptureLog([&] { Manager().ReloadArchetype(path); });
  const GameObject* after = Manager().GetArchetype(id);
  ASSERT_NE(after, nullptr);
  object->ApplyArchetypeChange(after->Diff(*before), *before, *after);
  EXPECT_EQ(Engine::DataPlace(*object, "Transform", "Position"),
            "\nObject: Moved\nFile: " + path + "\nLine: 6");
}
}

namespace
{
// Reproducer: a component block repeated in one file made the places of
// that text hold themselves (the second block's place before it was the
// first one, through the text's own record), so that every read and every
// reload of such a file left them behind.  The reports still name the entry
// of each block, and reading and reloading the file a thousand times leaves
// the memory in use where it was.
TEST_F(ArchetypePlace, AFileWithARepeatedBlockIsReadAndReloadedWithoutLeavingItsPlacesBehind)
{
  const std::string path = ArchetypePath("Twice.txt");
  WriteFile(path, "Transform\n{\n  Position { 1 2 3 }\n}\nTransform\n{\n  Scale { 2 2 2 }\n}\n");
  const auto reload = [&](int times) {
    CaptureLog([&] {
      for (int i = 0; i < times; ++i)
        Manager().ReloadArchetype(path);
    });
  };
  reload(10);
  const std::size_t inUse = TestSupport::BytesInUse();
  reload(1000);
  EXPECT_LT(TestSupport::BytesInUse(), inUse + 32768);

  const GameObject* archetype = Manager().GetArchetype(Manager().GetIdByName("Twice"));
  ASSERT_NE(archetype, nullptr);
  const std::string file = "\nObject: Twice\nFile: " + path + "\nLine: ";
  EXPECT_EQ(Engine::DataPlace(*archetype, "Transform"), file + "5");
  EXPECT_EQ(Engine::DataPlace(*archetype, "Transform", "Position"), file + "3");
  EXPECT_EQ(Engine::DataPlace(*archetype, "Transform", "Scale"), file + "7");
}
}
