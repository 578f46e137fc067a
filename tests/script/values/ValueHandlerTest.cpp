// The script value handlers: the registry holds one for every registered
// type that scripts can declare variables of, and the handlers' Lua
// conversions follow the script rules of their types.
#include "ValuesTestSupport.h"

#include "math/Vector3D.h"
#include "reflection/Data.h"
#include "reflection/LuaProperty.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

using namespace ValuesTest;

namespace
{
// The registered names under which scripts find a handler (besides the
// built-in words), as far as their classes exist.
const std::vector<std::string> kHandlerNames = {
  // clang-format off
    "File", "Manager", "Archetype", "SpaceManager", "Vector2D", "Point2D", "Window", "Vector3D",
    "Point3D", "Color", "Quaternion", "Vector4D", "Point4D", "QuadTree", "GraphicsUpdate",
    "GraphicsSpace", "WindowResize", "WindowFocus", "ColliderCube", "ColliderSphere",
    "ColliderAxisCube", "ColliderArc", "ColliderPlane", "Material", "PhysicsBody",
    "PhysicsSystem", "GameStateManager", "VirtualSystem", "LogicUpdate", "Pause", "Hide",
    "EndOfFrame", "SoundSystem", "SoundSpace", "SoundInstance", "Editor", "Biome", "RoomManager",
    "Automation", "SettingsHelper", "Settings", "PerformanceData", "BoundInput", "Gamepad",
    "InputManager", "GamePadDisconnect", "RoomData", "ObjectData", "RoomRay", "Room",
    "RoomEditor", "ObjectEditor", "ComponentDeleteEvent", "ComponentAddEvent", "EditFloorEvent",
    "FloorSizeEvent", "ObjectDeleteEvent", "ObjectAddEvent", "PositionEvent", "RotationEvent",
    "ScaleEvent", "RandomWindow", "DebugInfo", "EmittedObjects", "Emitter", "ShaderComponent",
    "Transform", "GraphicsMaterial", "Mesh", "Camera", "DebugDraw", "Light", "BiomeColorInfo",
    "BiomeColor", "BiomeObjectInfo", "BiomeObject", "Draggable", "PivotTransform", "Hierarchy",
    "Wall", "CustomMesh", "WallMeshGenerator", "WallMesh", "TestComp", "MeshChanged",
    "SkinnedMesh", "PlayableAnimation", "LocalAnimation", "GlobalAnimation", "Animation",
    "GraphicsEngine", "BindToBone", "Billboard", "ButtonGraphInfo", "ButtonGraph", "Form",
    "Panel", "Button", "ButtonEvent", "Slider", "SliderEvent", "PositionalColor",
    "LinearGradient", "Rectangle", "Ellipse", "Sprite", "Text", "D2DGraphics", "TexturedMesh",
    "Debug2D", "CameraController", "CameraFocus", "CameraInformation", "ConstructMesh",
    "EditorMesh", "ParticleTransform", "ParticleSpawner", "ParticleSpawner_Sphere",
    "ParticleSpawner_Cube", "ParticleSpawner_Bone", "ParticleAttribute_Acceleration",
    "ParticleAttribute_DepthCollision", "ParticleAttribute_InitialColor",
    "ParticleAttribute_ColorOverLife", "ParticleAttribute_InitialSize",
    "ParticleAttribute_SizeOverLife", "ParticleAttribute_ChangingSizeOverLife",
    "ParticleAttribute_Vortex", "ParticleAttribute_RandomColor", "ParticleEmitter",
    "ParticleSystem", "Collision", "GhostCollision", "DiffGroupCollision", "Coroutine",
    "EffectorLockRelative", "EffectorTwirl", "EffectorVortex", "EffectorShrinkOut",
    "EnemyTargetClosestPlayer_", "TargetFound", "Enum", "FuzzySet", "FuzzySystem",
    "RoomStatistic", "GameStatistics",
  // clang-format on
};

// Registered types that scripts never hold as values: no handler.
const std::vector<std::string> kWithoutHandler = {
  "Component",   "Event",     "System",    "GameObject", "LuaComponent",
  "ScriptEvent", "LuaSystem", "LuaScript", "Space",      "FrameRateController",
  "FileWatcher", "GameState", "Renderable"};

// A missing handler is recorded as a failure but does not stop the test, and the null pointer is
// still returned. The conversion helpers below dereference the result at once, so they must be
// given registered words.
std::shared_ptr<LuaProperty> Handler(const std::string& word)
{
  std::shared_ptr<LuaProperty> handler = LuaProperty::Find(word);
  EXPECT_TRUE(handler) << word;
  return handler;
}

// The Lua value a handler gives for an Any, as Lua's tostring shows it (and
// its type before a colon).
std::string ToLuaText(const std::string& word, const Any& value)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  luabridge::LuaRef reference = Handler(word)->ToLua(L, value);
  reference.push(L);
  lua_getglobal(L, "tostring");
  // The value stays below the function while a copy of it becomes the argument. After the call the
  // string is on top and the original value at -2, where its type name is read.
  lua_pushvalue(L, -2);
  lua_call(L, 1, 1);
  std::size_t length = 0;
  // The length is taken along because a Lua string may hold zero bytes; building the text from the
  // pointer alone would cut "a\0b" down to "a".
  const char* shown = lua_tolstring(L, -1, &length);
  const std::string text = std::string(luaL_typename(L, -2)) + ":" + std::string(shown, length);
  // Only after the text has been copied, since the popped Lua string may be collected.
  lua_settop(L, top);
  return text;
}

// Runs the handler's FromLua on the value of the expression, under a
// protected call; "" or the Lua error.
std::string FromLua(const std::string& word, const std::string& expression, Any& target)
{
  // Works in two steps: the expression is evaluated to a reference, then the handler converts that
  // reference into the target. An error in either step comes back as text.
  lua_State* L = State();
  const int top = lua_gettop(L);
  if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    return lua_tostring(L, -1);
  // The reference keeps the value alive by itself, so the stack can be reset before the handler
  // runs.
  luabridge::LuaRef reference(L, -1, luabridge::FromStack());
  lua_settop(L, top);
  struct Call
  {
    LuaProperty* handler;
    luabridge::LuaRef* reference;
    Any* target;
  } call{Handler(word).get(), &reference, &target};
  // Lua accepts only a plain function here, so the lambda captures nothing and gets its data
  // through a light userdata pointing at the local call. That is valid because lua_pcall returns
  // before the local goes out of scope. The protected call also turns an error raised by the
  // handler into a message on the stack.
  lua_pushcfunction(L, [](lua_State* state) -> int {
    auto* c = static_cast<Call*>(lua_touserdata(state, 1));
    c->handler->FromLua(*c->reference, *c->target);
    return 0;
  });
  lua_pushlightuserdata(L, &call);
  std::string error;
  if (lua_pcall(L, 1, 0, 0) != 0)
    error = lua_tostring(L, -1);
  lua_settop(L, top);
  return error;
}
}

TEST(ValueHandlers, EveryRegisteredValueTypeHasItsHandler)
{
  for (const std::string& name : kHandlerNames)
  {
    const Meta::Data* record = Meta::Data::Find(name);
    // Names without a record are passed over, as are names whose lookup gives a record with a
    // different name. Only types registered under exactly this name need a handler.
    if (!record || record->GetName() != name)
      continue;
    EXPECT_TRUE(LuaProperty::Find(name)) << "no handler for " << name;
  }
  // The built-in words are required without a look at the type records.
  for (const char* word : {"int", "unsigned", "GameObjectId", "ArchetypeId", "float", "bool",
                           "double", "char", "short", "u_char", "u_short", "string"})
    EXPECT_TRUE(LuaProperty::Find(word)) << word;
  for (const std::string& name : kWithoutHandler)
    EXPECT_FALSE(LuaProperty::Find(name)) << name << " has a handler";
}

TEST(ValueHandlers, BuiltInValuesCrossAsLuaValues)
{
  // Unsigned values cross as signed 32-bit numbers with the same bits: 4294967295 - 2^32 is -1,
  // and 2147483648 - 2^32 is -2147483648.
  EXPECT_EQ(ToLuaText("unsigned", Any(4294967295u)), "number:-1");
  EXPECT_EQ(ToLuaText("GameObjectId", Any(2147483648u)), "number:-2147483648");
  EXPECT_EQ(ToLuaText("short", Any(short(-5))), "number:-5");
  EXPECT_EQ(ToLuaText("u_char", Any(static_cast<unsigned char>(250))), "number:250");
  EXPECT_EQ(ToLuaText("char", Any('x')), "string:x");
  // The zero character becomes an empty string, not a string of one zero byte; the reading
  // direction below maps the empty string back to it.
  EXPECT_EQ(ToLuaText("char", Any('\0')), "string:");
  EXPECT_EQ(ToLuaText("bool", Any(true)), "boolean:true");
  EXPECT_EQ(ToLuaText("string", Any(std::string("text"))), "string:text");
  // Ten bytes are compared: seven for "string:" and three for the text with its inner zero.
  EXPECT_EQ(ToLuaText("string", Any(std::string("a\0b", 3))), std::string("string:a\0b", 10));
  EXPECT_EQ(ToLuaText("double", Any(0.5)), "number:0.5");

  Any value;
  // One Any takes all the following values, so each accepted conversion must also replace the type
  // that the one before it left. Here -1 turns back into 4294967295, the reverse of the crossing
  // above.
  EXPECT_EQ(FromLua("unsigned", "-1", value), "");
  EXPECT_EQ(value.Get<unsigned>(), 4294967295u);
  EXPECT_EQ(FromLua("ArchetypeId", "-2", value), "");
  EXPECT_EQ(value.Get<unsigned>(), 4294967294u);
  // Values too large for the type wrap instead of being refused: 300 - 256 is 44.
  EXPECT_EQ(FromLua("u_char", "300", value), "");
  EXPECT_EQ(value.Get<unsigned char>(), 44);
  // Only the first character of a longer string is used.
  EXPECT_EQ(FromLua("char", "'xyz'", value), "");
  EXPECT_EQ(value.Get<char>(), 'x');
  EXPECT_EQ(FromLua("char", "''", value), "");
  EXPECT_EQ(value.Get<char>(), '\0');
  // Lua's truth rule applies, under which only nil and false are false, so the number 0 reads as
  // true.
  EXPECT_EQ(FromLua("bool", "0", value), "");
  EXPECT_TRUE(value.Get<bool>());
  // The doubled backslash leaves the escape to Lua, which makes the zero byte itself. A real zero
  // in the C++ literal would end the chunk early.
  EXPECT_EQ(FromLua("string", "'a\\0b'", value), "");
  EXPECT_EQ(value.Get<std::string>(), std::string("a\0b", 3));
  // The text 'many' cannot be read as a number, so the handler raises an error. Just the core of
  // the message is compared, as Lua puts more text around it.
  EXPECT_NE(FromLua("int", "'many'", value).find("number expected"), std::string::npos);
  // A refused value leaves the Any as it was.
  EXPECT_EQ(value.GetType(), &Meta::TypeOf<std::string>());
}

TEST(ValueHandlers, ClassValuesAreReferencesIntoTheirAny)
{
  Any vector(Math::Vector3D(1.0f, 2.0f, 3.0f));
  lua_State* L = State();
  // The reference points at the vector inside the Any, so the Any must live as long as the script
  // global does.
  luabridge::LuaRef reference = Handler("Vector3D")->ToLua(L, vector);
  reference.push(L);
  lua_setglobal(L, "held");
  EXPECT_EQ(RunLua("held.x = 10"), "");
  EXPECT_EQ(vector.Get<Math::Vector3D>().x, 10.0f);
  EXPECT_EQ(EvalLua("held.y"), "2");
  // An empty Any has no object to refer to and gives nil.
  EXPECT_EQ(ToLuaText("Vector3D", Any()), "nil:nil");

  // Reading a class value copies the object; an object of another class is refused.
  Any target(5);
  // The target starts as an int, so this first read has to change its type to Vector3D.
  EXPECT_EQ(FromLua("Vector3D", "Vector3D(4, 5, 6)", target), "");
  ASSERT_EQ(target.GetType(), &Meta::TypeOf<Math::Vector3D>());
  EXPECT_EQ(target.Get<Math::Vector3D>().y, 5.0f);
  // Now that the type matches, the next read must assign to the existing object. The unchanged
  // address shows that pointers into the Any stay valid across such a read.
  Math::Vector3D* address = target.GetPointer<Math::Vector3D>();
  EXPECT_EQ(FromLua("Vector3D", "Vector3D(7, 8, 9)", target), "");
  EXPECT_EQ(target.GetPointer<Math::Vector3D>(), address) << "updated in place";
  // A Point3D is also built from three numbers, but the handler compares classes and not shapes.
  EXPECT_NE(FromLua("Vector3D", "Point3D(1, 1, 1)", target).find("Vector3D expected, got Point3D"),
            std::string::npos);
  EXPECT_NE(FromLua("Vector3D", "nil", target).find("nil passed to reference"), std::string::npos);
  // The 9 comes from the last accepted value (7, 8, 9), so neither refused read touched the
  // target.
  EXPECT_EQ(target.Get<Math::Vector3D>().z, 9.0f);
  RunLua("held = nil");
}
