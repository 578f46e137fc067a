// The engine frame's type records: the names scripts, files and the editor
// see, and the accessors that other registrations add.
#include "EngineTestTypes.h"

#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/TypeRecord.h"
#include "engine/WindowEvents.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/Any.h"
#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"
#include "sound/SoundSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Checks what type records offer to code that knows types only by name or id. Each test takes a
// record from Meta::TypeOf or a list from the engine, looks up entries by their string names, then
// reads values through them from a live object and compares these with what the object was built
// with. Entries are checked for null before use. The tests work on the records themselves rather
// than on copies, so the accessor that one test registers on GameObject is added to the record the
// others read.
TEST(EngineTypeRecords, EventsCarryTheirFieldsUnderTheirScriptNames)
{
  // An empty member list is a check too: EndOfFrame must have a record with no members at all.
  const struct
  {
    const Meta::Data* record;
    const char* name;
    std::vector<const char*> members;
  } cases[] = {
    {&Meta::TypeOf<GenericEvent::LogicUpdate>(), "LogicUpdate", {"Dt", "Elapsed"}},
    {&Meta::TypeOf<GenericEvent::Pause>(), "Pause", {"Paused"}},
    {&Meta::TypeOf<GenericEvent::Hide>(), "Hide", {"Hidden"}},
    {&Meta::TypeOf<GenericEvent::EndOfFrame>(), "EndOfFrame", {}},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.record->GetName(), c.name);
    EXPECT_EQ(c.record->GetParent(), &Meta::TypeOf<Event>()) << c.name;
    // Together with the lookups below, the size makes the list exact: LogicUpdate must have two
    // members, and both "Dt" and "Elapsed" must be found, so an extra field fails here.
    EXPECT_EQ(c.record->GetMembers().size(), c.members.size()) << c.name;
    for (const char* member : c.members)
    {
      const Meta::Member* entry = c.record->GetMember(member);
      // ASSERT rather than EXPECT, because the entry is dereferenced next; a missing member ends
      // the whole test, later cases included.
      ASSERT_NE(entry, nullptr) << c.name << "." << member;
      EXPECT_TRUE(entry->IsExposed());
      EXPECT_FALSE(entry->IsSerialized());
    }
  }

  // The two values differ, so a record that mapped "Elapsed" to the first field would give 0.02
  // instead of 3.5.
  GenericEvent::LogicUpdate logic(0.02f, 3.5f);
  const Any elapsed = Meta::TypeOf<GenericEvent::LogicUpdate>().GetMember("Elapsed")->Get(&logic);
  EXPECT_FLOAT_EQ(elapsed.Get<float>(), 3.5f);

  WindowResize resize(800, 600, ScreenMode::ToggleFullscreen);
  const Meta::Data& resizeRecord = Meta::TypeOf<WindowResize>();
  EXPECT_EQ(resizeRecord.GetProperty("Width")->Get(&resize).Get<unsigned>(), 800u);
  EXPECT_EQ(resizeRecord.GetProperty("Height")->Get(&resize).Get<unsigned>(), 600u);
  EXPECT_EQ(resizeRecord.GetProperty("Fullscreen")->Get(&resize).Get<ScreenMode>(),
            ScreenMode::ToggleFullscreen);
  EXPECT_FALSE(resizeRecord.GetProperty("Width")->HasSetter());
}

TEST(EngineTypeRecords, ObjectsAndSpacesReachTheirSpaceAndSpaceSystems)
{
  Engine::Space space{0};
  auto graphics = std::make_unique<Graphics::GraphicsSpace>();
  // Taken before the move, which leaves the unique_ptr empty; the pointer is needed for GetType in
  // the same call and for the comparison further down.
  Graphics::GraphicsSpace* graphicsSystem = graphics.get();
  space.AddSystem(std::move(graphics), graphicsSystem->GetType());

  const Meta::Data& spaceRecord = Meta::TypeOf<Engine::Space>();
  EXPECT_EQ(spaceRecord.GetName(), "Space");
  ASSERT_NE(spaceRecord.GetProperty("Graphics"), nullptr);
  ASSERT_NE(spaceRecord.GetProperty("Sound"), nullptr);
  EXPECT_EQ(spaceRecord.GetProperty("Graphics")->Get(&space).GetType(),
            &Meta::TypeOf<Graphics::GraphicsSpace>());
  EXPECT_EQ(space.GetSystem<Graphics::GraphicsSpace>(), graphicsSystem);
  // The "Sound" property belongs to the record of every Space, while this space was given only a
  // graphics system, so the lookup yields null.
  EXPECT_EQ(space.GetSystem<SoundSpace>(), nullptr);

  const Meta::Data& objectRecord = Meta::TypeOf<GameObject>();
  EXPECT_EQ(objectRecord.GetName(), "GameObject");
  for (const char* method :
       {"Destroy", "GetComponent", "GetId", "GetName", "SetName", "GetArchetype", "AddComponent",
        "AddComponentUninitialized", "RemoveComponent"})
  {
    ASSERT_NE(objectRecord.GetMethod(method), nullptr) << method;
    EXPECT_TRUE(objectRecord.GetMethod(method)->IsExposed()) << method;
  }
  // The null check tells a hidden method from a missing one: it must be in the record yet not be
  // exposed.
  ASSERT_NE(objectRecord.GetMethod("RegisterLuaComponentName"), nullptr);
  EXPECT_FALSE(objectRecord.GetMethod("RegisterLuaComponentName")->IsExposed());
  ASSERT_NE(objectRecord.GetProperty("Space"), nullptr);
  EXPECT_FALSE(objectRecord.GetProperty("Space")->HasSetter());
}

TEST(EngineTypeRecords, ScriptComponentNamesBecomeAccessorsOfObjects)
{
  EngineTest::RegisterTestTypes();
  const unsigned probeId = Meta::TypeOf<EngineTest::Probe>().GetId();
  GameObject::RegisterLuaComponentName("ProbeAccessor", probeId);
  const Meta::Property* accessor = Meta::TypeOf<GameObject>().GetProperty("ProbeAccessor");
  ASSERT_NE(accessor, nullptr);
  EXPECT_TRUE(accessor->IsExposed());

  GameObject object;
  // Without a Probe on the object, the accessor still returns an Any, whose value is null.
  EXPECT_EQ(accessor->Get(&object).GetValue(), nullptr);
  Component* probe = object.AddComponent(std::make_unique<EngineTest::Probe>("accessed"));
  object.AddComponent(std::make_unique<EngineTest::Probe>("second"));
  // With two components of one type, the lookup by id must give the one added first, "accessed",
  // not "second".
  EXPECT_EQ(object.GetComponent(probeId), probe);
}

// Keeps the order in which TypesOfKind lists the types, so a caller can check that order or sort
// it away.
std::vector<std::string> NamesOfKind(Engine::TypeKind kind)
{
  std::vector<std::string> names;
  for (const Meta::Data* type : Engine::TypesOfKind(kind))
    names.push_back(type->GetName());
  return names;
}

// The engine learns which classes of the libraries above it are graphics
// components, particle components and systems that run while the logic is
// paused from their registrations; these are the classes and the orders in
// which the preview copies and the paused space visit them.
TEST(EngineTypeRecords, ClassesDeclareTheirKindsWhereTheyRegister)
{
  // Compared unsorted: a class added to this kind, or a changed order, fails here.
  EXPECT_EQ(
    NamesOfKind(Engine::TypeKind::GraphicsComponent),
    (std::vector<std::string>{"Mesh", "Light", "Transform", "EditorMesh", "CustomMesh",
                              "SkinnedMesh", "ConstructMesh", "TexturedMesh", "Billboard"}));
  EXPECT_EQ(NamesOfKind(Engine::TypeKind::RunsWhileLogicPaused),
            (std::vector<std::string>{"GraphicsSpace", "SoundSpace"}));

  // "Emitter", "Mesh" and every class derived from a mesh or an effector.
  std::vector<std::string> particles = NamesOfKind(Engine::TypeKind::ParticleComponent);
  // Only membership counts for this kind, so the names are sorted, and the expected list must stay
  // alphabetical.
  std::sort(particles.begin(), particles.end());
  EXPECT_EQ(particles, (std::vector<std::string>{
                         "ConstructMesh", "CustomMesh", "EditorMesh", "EffectorLockRelative",
                         "EffectorShrinkOut", "EffectorTwirl", "EffectorVortex", "Emitter", "Mesh",
                         "SkinnedMesh", "TexturedMesh", "WallMesh"}));

  EXPECT_TRUE(GameObject::IsGraphicsComponentType(Engine::FindTypeRecord("Billboard")));
  // WallMesh shows that the kinds are separate: it is a particle component but not a graphics
  // component.
  EXPECT_FALSE(GameObject::IsGraphicsComponentType(Engine::FindTypeRecord("WallMesh")));
  EXPECT_TRUE(GameObject::IsParticleComponentType(Engine::FindTypeRecord("WallMesh")));
  EXPECT_FALSE(GameObject::IsParticleComponentType(Engine::FindTypeRecord("Effector")));
  EXPECT_FALSE(GameObject::IsParticleComponentType(Engine::FindTypeRecord("Light")));
  // A null record must be answered with false for both kinds.
  EXPECT_FALSE(GameObject::IsParticleComponentType(nullptr));
  EXPECT_FALSE(GameObject::IsGraphicsComponentType(nullptr));
}
}
