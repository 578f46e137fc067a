// Lights: defaults, the spot parameters' conversion, the registration with
// the graphics space and the values it hands to the light manager, the text
// object format and what scripts see.
#include "MeshTestSupport.h"

#include "components/Light.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/LightManager.h"
#include "luabridge/Stack.h"
#include "reflection/Any.h"
#include "reflection/Data.h"
#include "reflection/Property.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "script/LuaSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>

using MeshTest::Scene;

namespace
{
// Writes the light against a default-built one, so only members that differ from a new light reach
// the text; an unchanged light gives an empty string. ReadInto takes this text back, so the two
// together make the round trip of the file form test.
std::string Written(const Light& light)
{
  Util::Serializer out;
  out.OpenWriteText();
  out.Write<Component>(light.GetTypeName(), light, Light(), false, false);
  return out.GetText();
}

void ReadInto(Light& light, const std::string& text)
{
  Util::Serializer in;
  // The first line is dropped because ReadObject is told the type and wants the members alone.
  // With no newline in the text, npos + 1 wraps to 0 and the whole text is passed on.
  in.OpenReadText(text.substr(text.find('\n') + 1));
  // The cast drops the static type, so the record handed over beside the pointer has to describe
  // the same object.
  in.ReadObject(static_cast<void*>(&light), *light.GetType());
}

// Gives the float's bit pattern, so a test can ask for one exact value. Copying the bytes keeps
// this defined, which reading the float through an integer pointer would not be.
uint32_t Bits(float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

}

TEST(Light, ANewLightIsBlackAndOfNoType)
{
  const Light light;
  const Math::Color black(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(light.GetAmbient(), black);
  EXPECT_EQ(light.GetDiffuse(), black);
  EXPECT_EQ(light.GetSpecular(), black);
  EXPECT_EQ(light.GetRange(), 1.0f);
  for (const Math::Vector3D& v :
       {light.GetDirection(), light.GetSpotPrams(), light.GetAttenuation(), light.GetOffset()})
    EXPECT_EQ(v, Math::Vector3D(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(light.GetLightType(), LightType::None);
}

TEST(Light, SpotPramsTakesDegreesAndHoldsRadians)
{
  // The exact comparisons below rest on this one float: a neighbouring value could round 90
  // degrees to something other than 1.5707964.
  EXPECT_EQ(Bits(Light::kDegreesToRadians), 0x3C8EFA35u);
  Light light;
  // Only x and y are angles: 90 and 45 are converted, while the 3 in z passes through unchanged.
  light.SetSpotPrams(Math::Vector3D(90.0f, 45.0f, 3.0f));
  const Math::Vector3D held = light.GetSpotPrams();
  EXPECT_EQ(held.x, 1.5707964f);
  EXPECT_EQ(held.y, 0.7853982f);
  EXPECT_EQ(held.z, 3.0f);

  // The value just read is taken as degrees again.
  light.SetSpotPrams(held);
  // Getter and setter are no inverses. 1.5707964 goes in as degrees and comes out near 0.0274, so
  // code that reads the value, edits it and writes it back has to convert to degrees first.
  EXPECT_EQ(light.GetSpotPrams().x, 1.5707964f * Light::kDegreesToRadians);
  EXPECT_EQ(light.GetSpotPrams().y, 0.7853982f * Light::kDegreesToRadians);
  EXPECT_EQ(light.GetSpotPrams().z, 3.0f);

  // The same through the reflected property.
  const Meta::Property* property = Meta::TypeOf<Light>().GetProperty("SpotPrams");
  ASSERT_NE(property, nullptr);
  const Math::Vector3D degrees(90.0f, 45.0f, 3.0f);
  // The property takes untyped addresses, so the value behind the second one must be a Vector3D.
  // The result shows that this route runs the converting setter too.
  property->Set(&light, &degrees);
  EXPECT_EQ(light.GetSpotPrams().x, 1.5707964f);
}

TEST(Light, RegistersWithItsGraphicsSpaceWhichHandsItsValuesToTheLightManager)
{
  Scene scene;
  auto made = std::make_unique<Light>();
  made->SetLightType(LightType::Spot);
  made->SetDiffuse(Math::Color(1.0f, 0.5f, 0.25f, 1.0f));
  made->SetRange(12.0f);
  made->SetOffset(Math::Vector3D(0.0f, 2.0f, 0.0f));
  made->SetDirection(Math::Vector3D(0.0f, -1.0f, 0.0f));
  made->SetSpotPrams(Math::Vector3D(30.0f, 60.0f, 4.0f));
  made->SetAttenuation(Math::Vector3D(1.0f, 0.1f, 0.01f));
  GameObject* object = scene.Add({3, 4, 5}, std::move(made));
  Light& light = *object->GetComponent<Light>();
  ASSERT_EQ(light.GetGraphicsSpace(), &scene.GetGraphics());
  // A reference to the live container: the size checks further down see later registrations and
  // removals without fetching it again.
  const auto& lights = scene.GetGraphics().GetLights();
  ASSERT_EQ(lights.size(), 1u);
  // The slot is the light's index in the manager's records. It is kept because the same record is
  // read again after the object has moved.
  const uint32_t slot = lights.begin()->second.Slot;

  // The records are read only after an Update, since that is the step that carries the light's
  // values over.
  scene.GetGraphics().Update(0.016f);
  const Graphics::LightRecord& record =
    Graphics::GraphicsEngine::Get().GetLightManager().GetRecords()[slot];
  EXPECT_EQ(record.Type, 3u);
  EXPECT_EQ(record.Diffuse[1], 0.5f);
  EXPECT_EQ(record.Range, 12.0f);
  EXPECT_EQ(record.Position[0], 3.0f);
  EXPECT_EQ(record.Position[1], 6.0f) << "the object's position plus the offset";
  EXPECT_EQ(record.Position[2], 5.0f);
  EXPECT_EQ(record.Direction[1], -1.0f);
  // The record holds radians, unlike the text form, which holds degrees.
  EXPECT_EQ(record.SpotParameters[0], 30.0f * Light::kDegreesToRadians);
  EXPECT_EQ(record.SpotParameters[2], 4.0f);
  EXPECT_EQ(record.Attenuation[1], 0.1f);

  // The light follows its object.
  object->GetComponent<Transform>()->m_Position = Math::Point3D(-1, 0, 0);
  scene.GetGraphics().Update(0.016f);
  EXPECT_EQ(Graphics::GraphicsEngine::Get().GetLightManager().GetRecords()[slot].Position[0],
            -1.0f);

  // The copy takes over the values, such as the type, but not the tie to a graphics space.
  std::unique_ptr<Component> copy = light.Clone();
  EXPECT_EQ(static_cast<Light&>(*copy).GetGraphicsSpace(), nullptr);
  EXPECT_EQ(static_cast<Light&>(*copy).GetLightType(), LightType::Spot);
  copy.reset();
  EXPECT_EQ(lights.size(), 1u) << "a dropped copy leaves the original registered";

  // Uninitialize may run twice in a row, and Initialize after it registers the light again.
  light.Uninitialize();
  EXPECT_TRUE(lights.empty());
  light.Uninitialize();
  light.Initialize();
  EXPECT_EQ(lights.size(), 1u);
  // The object and its light are not used after this; the container belongs to the scene's
  // graphics space and can still be asked.
  scene.GetSpace().DestroyObject(object);
  scene.GetSpace().GarbageCollectObjects();
  EXPECT_TRUE(lights.empty());
}

TEST(LightFileForm, TheTypeIsWrittenByItsScopedNameAndTheConeInDegrees)
{
  Light light;
  light.SetLightType(LightType::Spot);
  light.SetSpotPrams(Math::Vector3D(90.0f, 45.0f, 3.0f));
  light.SetDiffuse(Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  light.SetRange(8.0f);
  const std::string text = Written(light);
  EXPECT_NE(text.find("LightType::Spot"), std::string::npos) << text;
  // Reading goes through the degree setter, so radians in the text would be converted a second
  // time and shrink the cone.
  EXPECT_NE(text.find("SpotPrams { 90 45 3 }"), std::string::npos) << text;

  // Read back, and written and read again, the light keeps its cone and
  // everything else.
  Light first;
  ReadInto(first, text);
  Light second;
  // The second trip starts from a light that was itself read, so a conversion missed in one
  // direction would show up here at the latest.
  ReadInto(second, Written(first));
  for (const Light* read : {&first, &second})
  {
    EXPECT_EQ(read->GetLightType(), LightType::Spot);
    // Radians to degrees and back may round, hence the tolerance; z is never converted and
    // compares exactly.
    EXPECT_NEAR(read->GetSpotPrams().x, 1.5707964f, 1e-6f);
    EXPECT_NEAR(read->GetSpotPrams().y, 0.7853982f, 1e-6f);
    EXPECT_EQ(read->GetSpotPrams().z, 3.0f);
    EXPECT_EQ(read->GetDiffuse(), light.GetDiffuse());
    EXPECT_EQ(read->GetRange(), 8.0f);
    EXPECT_TRUE(read->Compare(light)) << Written(*read);
  }
  EXPECT_EQ(Written(Light()), "") << "a new light differs in nothing";
}

TEST(LightScripts, ScriptsReachTheTypesValuesByNameAndTheLightsProperties)
{
  const struct
  {
    const char* name;
    const char* value;
  } values[] = {{"None", "0"}, {"Point", "1"}, {"Direction", "2"}, {"Spot", "3"}};
  for (const auto& v : values)
  {
    EXPECT_EQ(MeshTest::EvalLua(std::string("Value(LightType.") + v.name + ")"), v.value) << v.name;
    EXPECT_EQ(MeshTest::EvalLua(std::string("Enum.GetValue('LightType::") + v.name + "')"), v.value)
      << v.name;
  }

  Scene scene;
  GameObject* object = scene.Add({0, 0, 0}, std::make_unique<Light>());
  lua_State* L = LuaSystem::Get().GetState();
  // Lua gets a bare pointer and does not own the object, so the global must not be used once the
  // scene is gone; the last line of the test clears it.
  luabridge::UserdataPtr::push(L, static_cast<void*>(object),
                               luabridge::ClassKey<GameObject>::classKey());
  lua_setglobal(L, "lit");
  EXPECT_EQ(MeshTest::EvalLua("Value(lit.Light.LightType)"), "0");
  // The statements sit in a function called on the spot, which makes them a single expression with
  // a result.
  EXPECT_EQ(MeshTest::EvalLua("(function() lit.Light.LightType = LightType.Spot; "
                              "lit.Light.SpotPrams = Vector3D(90, 45, 3); lit.Light.Range = 6; "
                              "return Value(lit.Light.LightType) end)()"),
            "3");
  const Light& light = *object->GetComponent<Light>();
  EXPECT_EQ(light.GetLightType(), LightType::Spot);
  EXPECT_EQ(light.GetSpotPrams().x, 1.5707964f);
  EXPECT_EQ(light.GetRange(), 6.0f);
  EXPECT_EQ(MeshTest::EvalLua("math.abs(lit.Light.SpotPrams.y - 0.7853982) < 1e-6"), "true");
  EXPECT_EQ(MeshTest::EvalLua("lit.Mesh"), "nil");
  MeshTest::EvalLua("(function() lit = nil end)()");
}
