// The variable header of component scripts, and the variables in files, in
// comparisons, in the editor and from other Lua states.
#include "LuaComponentTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Settings.h"
#include "math/Math.h"
#include "particles/ParticleSpawnerShapes.h"
#include "reflection/LuaProperty.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "support/GuiContext.h"

#include <imgui.h>

#include <mutex>

using namespace LuaComponentTest;

namespace
{
std::uint32_t Key(const char* name)
{
  return LuaComponent::VariableKey(name);
}

// Reads a header from text as the registration does; returns the reports.
std::string ReadHeader(LuaComponent& prototype, const std::string& typeName,
                       const std::string& text)
{
  Util::Serializer reader;
  reader.OpenReadText(text, typeName + ".lua");
  return Capture([&] {
    if (reader.SeekText("--[[!"))
      LuaSystem::Get().RegisterScriptVariables(prototype, typeName, reader);
  });
}

// The index and int value of a variable of the type, or -1.
int IndexOf(const std::string& typeName, const char* name)
{
  const LuaComponent::VariableInfo* info = LuaComponent::GetVariableTable(typeName).Find(Key(name));
  return info ? info->index : -1;
}

std::string Written(const LuaComponent& component, const Component& reference, bool forceA,
                    bool forceB)
{
  Util::Serializer writer;
  writer.OpenWriteText();
  component.WriteStream(writer, reference, forceA, forceB);
  return writer.GetText();
}

const char* const kDefaultReport = "Failed to deserialize from file.  Wrong default value given.";
const char* const kEndReport = "did not contain the end to the variable block.";
}

TEST(ScriptVariableHeader, DeclarationsAreReadAsWordsWhereverTheLinesBreak)
{
  struct Case
  {
    const char* type;
    const char* text;
  };
  // The marker glued to the first type, one declaration over several lines,
  // and a block that ends the file with its end word.
  const Case cases[] = {
    {"HeaderGlued", "-- moves things\n--[[!float Swiftness 2.5 ]]\nfunction Update() end\n"},
    {"HeaderSplit", "--[[!\nfloat\n   Swiftness\n\n  2.5\n]]\nreturn 1\n"},
    {"HeaderAtEnd", "--[[!\r\nfloat Swiftness 2.5\r\n]]"},
  };
  for (const Case& c : cases)
  {
    LuaComponent prototype;
    const std::string reports = ReadHeader(prototype, c.type, c.text);
    EXPECT_EQ(reports.find("FATAL"), std::string::npos) << c.type << "\n" << reports;
    ASSERT_EQ(prototype.GetValues().size(), 1u) << c.type;
    EXPECT_EQ(IndexOf(c.type, "Swiftness"), 0) << c.type;
    EXPECT_EQ(prototype.GetValues()[0].Get<float>(), 2.5f) << c.type;
  }
  // One property serves every type that declares the name.
  const Meta::Property* property = Meta::TypeOf<LuaComponent>().GetProperty("Swiftness");
  ASSERT_NE(property, nullptr);
  EXPECT_TRUE(property->IsExposed());
  EXPECT_TRUE(property->IsSerialized());
}

TEST(ScriptVariableHeader, ASystemTypeDeclaresNoObjectOfIt)
{
  // Reproducer (found by fuzzing the header reader, whose memory grew): the
  // default value of a variable of a system's type was made as a new system
  // and dropped, and each sound system made entered its settings with itself
  // as their owner, an object that was gone a moment later.
  const unsigned settingsBefore = Settings::Get().GetCount();
  for (int reading = 0; reading < 2; ++reading)
  {
    LuaComponent prototype;
    const std::string reports =
      ReadHeader(prototype, "HeaderSystems",
                 "--[[!\nSoundSystem Sound\nGraphicsEngine Graphics\nint After 4\n]]\n");
    EXPECT_EQ(reports.find("FATAL"), std::string::npos) << reports;
    ASSERT_EQ(prototype.GetValues().size(), 3u);
    EXPECT_EQ(prototype.GetValues()[2].Get<int>(), 4);
  }
  EXPECT_EQ(Settings::Get().GetCount(), settingsBefore);
}

TEST(ScriptVariableHeader, ADependencyIsListedOnceHoweverOftenItIsDeclared)
{
  // Every reading of a header appended its dependencies again, so the list
  // of a type (and the memory of a long fuzzing run) grew without end.
  for (int reading = 0; reading < 3; ++reading)
  {
    LuaComponent prototype;
    ReadHeader(prototype, "HeaderDependsTwice",
               "--[[!\nDependency Transform\nDependency Hierarchy\nDependency Transform\n]]\n");
    EXPECT_EQ(Component::GetDependencies("HeaderDependsTwice"),
              (std::vector<std::string>{"Transform", "Hierarchy"}));
  }
  Component::RemoveDependencies("HeaderDependsTwice");
  EXPECT_TRUE(Component::GetDependencies("HeaderDependsTwice").empty());
}

TEST(ScriptVariableHeader, ADuplicateNameKeepsBothValuesAndTheTablePointsToTheLater)
{
  LuaComponent prototype;
  const std::string reports =
    ReadHeader(prototype, "HeaderTwice",
               "--[[!\nDependency Transform\nint Twice 1\nint Twice 2\nint Then 3\n]]\n");
  EXPECT_EQ(reports.find("FATAL"), std::string::npos) << reports;
  ASSERT_EQ(prototype.GetValues().size(), 3u);
  EXPECT_EQ(prototype.GetValues()[0].Get<int>(), 1);
  EXPECT_EQ(prototype.GetValues()[1].Get<int>(), 2);
  EXPECT_EQ(IndexOf("HeaderTwice", "Twice"), 1);
  // The dependency takes no index.
  EXPECT_EQ(IndexOf("HeaderTwice", "Then"), 2);
  EXPECT_EQ(Component::GetDependencies("HeaderTwice"), std::vector<std::string>{"Transform"});
  // Declaration order: the name moved to its later place.
  EXPECT_EQ(LuaComponent::GetVariableTable("HeaderTwice").Keys(),
            (std::vector<std::uint32_t>{Key("Twice"), Key("Then")}));
}

TEST(ScriptVariableHeader, FaultsAreReportedWithTheFileAndWhatIsLeft)
{
  struct Case
  {
    const char* type;
    const char* text;
    std::vector<std::string> reports;
    std::size_t values;
    std::vector<std::pair<const char*, int>> variables; // name, index (-1: absent)
  };
  const Case cases[] = {
    // A default of the wrong form keeps the type's default; the block goes
    // on at the next line.
    {"HeaderBadDefault",
     "--[[!\nint Fine 1\nint Broken x\nint Later 3\n]]\n",
     {std::string(kDefaultReport) + "\nFile: HeaderBadDefault.lua\nLine: 3\nVariable: int Broken"},
     3,
     {{"Fine", 0}, {"Broken", 1}, {"Later", 2}}},
    // An unknown type: reported, its default passed over, reading goes on.
    {"HeaderUnknown",
     "--[[!\nWobble Thing 1\nint After 3\n]]\n",
     {"Wobble is not a data type or is not registered!\nFile: HeaderUnknown.lua\nLine: 2"},
     2,
     {{"Thing", -1}, {"After", 1}}},
    {"HeaderNoDependency",
     "--[[!\nint Only 1\nDependency\n",
     {"No name given for the dependency!\nFile: HeaderNoDependency.lua\nLine: 3",
      std::string("HeaderNoDependency.lua ") + kEndReport},
     1,
     {{"Only", 0}}},
    {"HeaderOpen",
     "--[[!\nint Open 1\n",
     {std::string("HeaderOpen.lua ") + kEndReport},
     1,
     {{"Open", 0}}},
  };
  for (const Case& c : cases)
  {
    LuaComponent prototype;
    const std::string reports = ReadHeader(prototype, c.type, c.text);
    for (const std::string& report : c.reports)
    {
      EXPECT_EQ(CountOf(reports, report), 1) << c.type << ": " << report << "\n" << reports;
    }
    EXPECT_EQ(CountOf(reports, "[ERROR]"), static_cast<int>(c.reports.size())) << c.type << "\n"
                                                                               << reports;
    EXPECT_EQ(CountOf(reports, "[FATAL]"), 0) << c.type << "\n" << reports;
    EXPECT_EQ(CountOf(reports, "LuaSystem::RegisterScriptVariables"),
              static_cast<int>(c.reports.size()))
      << reports;
    EXPECT_EQ(prototype.GetValues().size(), c.values) << c.type;
    for (const auto& [name, index] : c.variables)
      EXPECT_EQ(IndexOf(c.type, name), index) << c.type << " " << name;
  }
  EXPECT_EQ(Meta::TypeOf<LuaComponent>().GetProperty("Thing"), nullptr);
  // The variable after the unknown type got its default.
  LuaComponent unknown;
  ReadHeader(unknown, "HeaderUnknownAgain", "--[[!\nWobble Thing 1\nint After 3\n]]\n");
  EXPECT_EQ(unknown.GetValues()[1].Get<int>(), 3);
  EXPECT_TRUE(unknown.GetValues()[0].IsEmpty());
}

TEST(ScriptVariableFiles, AComponentEqualToItsReferenceWritesNothingAndDifferencesInOrder)
{
  auto mover = MakeComponent("Mover");
  auto reference = MakeComponent("Mover");
  EXPECT_EQ(Written(*mover, *reference, false, false), "");
  // A fresh reference (the archetype lacks the component): the empty block.
  EXPECT_EQ(Written(*mover, *reference, false, true), "Mover\n{\n}\n");

  // Changed in the other order, written in declaration order.
  SetGlobal("m", *mover);
  ASSERT_EQ(RunLua("m.Label = 'moved' m.Speed = 3"), "");
  EXPECT_EQ(Written(*mover, *reference, false, false),
            "Mover\n{\n  Speed 3\n  Label \"moved\"\n}\n");
  EXPECT_FALSE(mover->Compare(*reference));
  EXPECT_TRUE(reference->Compare(*MakeComponent("Mover")));

  // At the writer's depth, like every component block.
  Util::Serializer writer;
  writer.OpenWriteText();
  writer.depth = 1;
  mover->WriteStream(writer, *reference, false, false);
  EXPECT_EQ(writer.GetText(), "  Mover\n  {\n    Speed 3\n    Label \"moved\"\n  }\n");
  RunLua("m = nil");
}

TEST(ScriptVariableFiles, ObjectsAreWrittenAsDifferencesFromTheirArchetype)
{
  const unsigned runner = Engine::ArchetypeManager::Find("Runner");
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(runner);
  ASSERT_NE(archetype, nullptr);
  std::unique_ptr<GameObject> object = archetype->Clone();
  Util::Serializer writer;
  writer.OpenWriteText();
  object->WriteStream(writer, archetype);
  EXPECT_EQ(writer.GetText(), "");

  auto* mover = static_cast<LuaComponent*>(object->FindComponentByName("Mover"));
  ASSERT_NE(mover, nullptr);
  mover->GetAny(Key("Steps")) = 4;
  writer.OpenWriteText();
  object->WriteStream(writer, archetype);
  EXPECT_EQ(writer.GetText(), "Mover\n{\n  Steps 4\n}\n");

  // Without archetype: the differences from a fresh component of the type.
  writer.OpenWriteText();
  object->WriteStream(writer, nullptr);
  EXPECT_EQ(writer.GetText(), "Mover\n{\n  Speed 7\n  Label \"runner\"\n  Steps 4\n}\n");

  // Read back: the block sets the variables of a fresh component.
  GameObject copy;
  Util::Serializer reader;
  reader.OpenReadText(writer.GetText(), "copy");
  Engine::ArchetypeManager::AddComponentsFromStream(copy, reader);
  ASSERT_NE(copy.FindComponentByName("Mover"), nullptr);
  EXPECT_TRUE(copy.FindComponentByName("Mover")->Compare(*mover));
}

// A variable of a class that derives from another is written with the
// members of its base too (as a component is), so that it reads back whole.
TEST(ScriptVariableFiles, AClassValueIsWrittenWithItsBaseMembersAndReadsBackWhole)
{
  const std::shared_ptr<LuaProperty> handler = LuaProperty::Find("ParticleSpawner_Cube");
  ASSERT_NE(handler, nullptr);
  ParticleSpawner_Cube spawner;
  spawner.m_Width = 2.0f;     // its own
  spawner.m_EmitRate = 40.0f; // its base's
  spawner.m_Lifetime = Math::Vector2D(0.5f, 3.0f);
  Any value;
  handler->Set(value, &spawner);
  Util::Serializer writer;
  writer.OpenWriteText();
  handler->Serialize(writer, "Spray", value);
  const std::string text = writer.GetText();
  EXPECT_NE(text.find("\n  Width 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  EmitRate 40\n"), std::string::npos) << text;
  // Its own members first, then its base's.
  EXPECT_LT(text.find("Width"), text.find("EmitRate")) << text;

  Any read;
  handler->SetDefault(read);
  Util::Serializer reader;
  reader.OpenReadText(text.substr(text.find('{')), "Spray.txt");
  EXPECT_EQ(Capture([&] { handler->Read(reader, read); }), "");
  const auto* back = read.GetPointer<ParticleSpawner_Cube>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_Width, 2.0f);
  EXPECT_EQ(back->m_EmitRate, 40.0f);
  EXPECT_EQ(back->m_Lifetime.y, 3.0f);
}

TEST(ScriptVariableFiles, ALineOfAnotherTypesVariableIsReportedAndPassedOver)
{
  GameObject object;
  Util::Serializer reader;
  reader.OpenReadText("Mover\n{\n  Health 3\n  Speed 4\n}\n", "Odd.txt");
  const std::string reports =
    Capture([&] { Engine::ArchetypeManager::AddComponentsFromStream(object, reader); });
  EXPECT_EQ(CountOf(reports, "[ERROR] Mover does not have a variable named: Health\nThe entry is "
                             "passed over.\nFile: Odd.txt\nLine: 3\n"),
            1)
    << reports;
  const auto* mover = static_cast<const LuaComponent*>(object.FindComponentByName("Mover"));
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->GetAny(Key("Speed")).Get<float>(), 4.0f);
}

TEST(ScriptVariableComparisons, AFailingOrSilentComparisonCountsAsChanged)
{
  auto fragile = MakeComponent("Fragile");
  auto reference = MakeComponent("Fragile");
  std::string written;
  const std::string output =
    Capture([&] { written = Written(*fragile, *reference, false, false); });
  EXPECT_EQ(written, "Fragile\n{\n  Fragile 1\n  Silent 2\n}\n");
  EXPECT_EQ(CountOf(output, "Lua Error: "), 1) << output;
  EXPECT_NE(output.find("cannot compare Fragile"), std::string::npos) << output;
  Capture([&] { EXPECT_FALSE(fragile->Compare(*reference)); });
  EXPECT_EQ(lua_gettop(State()), 0);
}

TEST(ScriptVariableComparisons, AnArchetypeChangeReachesTheVariablesThatStillHadTheOldValue)
{
  auto before = MakeComponent("Mover");
  auto after = MakeComponent("Mover");
  after->GetAny(Key("Speed")) = 9.0f;
  after->GetAny(Key("Label")) = std::string("new");
  auto mine = MakeComponent("Mover");
  mine->GetAny(Key("Label")) = std::string("mine");

  const GameObject::ComponentDiff diff = GameObject::MakeComponentDiff(*after, before.get());
  ASSERT_EQ(diff.changedProperties.size(), 2u);
  EXPECT_EQ(diff.changedProperties[0]->GetName(), "Speed");
  EXPECT_EQ(diff.changedProperties[1]->GetName(), "Label");
  mine->ApplyDifferences(diff, *before, *after);
  EXPECT_EQ(mine->GetAny(Key("Speed")).Get<float>(), 9.0f);
  EXPECT_EQ(mine->GetAny(Key("Label")).Get<std::string>(), "mine");
}

TEST(ScriptVariableEditor, TheScriptTakesOverTheWidgetsItAnswersFor)
{
  auto panel = MakeComponent("Gauge");
  bool changed = false;
  float drawn = 0.0f;
  float oneWidget = 0.0f;
  {
    const TestSupport::GuiContext gui;
    ImGui::NewFrame();
    ImGui::Begin("Panel");
    const float start = ImGui::GetCursorPosY();
    changed = panel->DisplayToEditor();
    drawn = ImGui::GetCursorPosY() - start;
    oneWidget = ImGui::GetFrameHeightWithSpacing();
    ImGui::End();
    ImGui::EndFrame();
  }

  EXPECT_TRUE(changed);
  // Applied values go through the variables' own handlers: Amount stays an int.
  const Any& amount = panel->GetAny(Key("Amount"));
  EXPECT_EQ(amount.GetType(), &Meta::TypeOf<int>());
  EXPECT_EQ(amount.Get<int>(), 5);
  EXPECT_EQ(panel->GetAny(Key("Name")).Get<std::string>(), "renamed");
  // Only "Other" got the engine's widget.
  EXPECT_FLOAT_EQ(drawn, oneWidget);
  EXPECT_EQ(panel->GetAny(Key("Other")).Get<float>(), 2.0f);
  EXPECT_EQ(lua_gettop(State()), 0);
}

TEST(ScriptVariableStates, AValueFromAnotherLuaStateArrivesUnderTheMutexWithBothStacksBalanced)
{
  auto probe = MakeComponent("Probe");
  lua_State* main = State();
  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  const int mainTop = lua_gettop(main);

  lua_pushnumber(other, 4.5);
  const int conversions = ProbeConversions();
  EXPECT_EQ(probe->SetVariable(other, Key("Probe")), 0);
  EXPECT_EQ(ProbeConversions(), conversions + 1);
  EXPECT_TRUE(ProbeSawLock());
  EXPECT_EQ(probe->GetAny(Key("Probe")).Get<float>(), 4.5f);
  EXPECT_EQ(lua_gettop(other), 1);
  EXPECT_EQ(lua_gettop(main), mainTop);
  lua_settop(other, 0);

  lua_pushstring(other, "from afar");
  EXPECT_EQ(probe->SetVariable(other, Key("Text")), 0);
  EXPECT_EQ(probe->GetAny(Key("Text")).Get<std::string>(), "from afar");
  lua_settop(other, 0);

  // A value that does not convert raises the error in the assigning state;
  // the main state is untouched and the mutex is free again.
  struct Call
  {
    LuaComponent* component;
  } call{probe.get()};
  const int status = lua_cpcall(
    other,
    [](lua_State* L) {
      auto* c = static_cast<Call*>(lua_touserdata(L, 1));
      lua_newtable(L);
      return c->component->SetVariable(L, LuaComponent::VariableKey("Text"));
    },
    &call);
  EXPECT_NE(status, 0);
  EXPECT_EQ(lua_gettop(main), mainTop);
  std::mutex* mutex = LuaSystem::Get().GetMainMutex();
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(mutex->try_lock());
  mutex->unlock();
  lua_close(other);

  // The main state and its threads take no lock.
  SetGlobal("p", *probe);
  ASSERT_EQ(RunLua("p.Probe = 2"), "");
  EXPECT_FALSE(ProbeSawLock());
  ASSERT_EQ(RunLua("local co = coroutine.create(function() p.Probe = 3 end)\n"
                   "assert(coroutine.resume(co))"),
            "");
  EXPECT_FALSE(ProbeSawLock());
  EXPECT_EQ(probe->GetAny(Key("Probe")).Get<float>(), 3.0f);
  EXPECT_EQ(lua_gettop(main), mainTop);
  RunLua("p = nil");
}
