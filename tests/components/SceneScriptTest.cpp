// What scripts do with a scene of meshes: a level without rooms lays out its
// graphics space's quad tree itself, so that its meshes are found; an
// object's "Mesh" is its component of exactly that type.
#include "MeshTestSupport.h"

#include "components/Mesh.h"
#include "components/WallMesh.h"
#include "graphics/QuadTree.h"
#include "luabridge/Stack.h"
#include "math/Matrix4x4.h"
#include "script/LuaSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

TEST(SceneScripts, AScriptLaysOutTheQuadTreeOverWhichMeshesAreFound)
{
  MeshTest::Scene scene;
  Graphics::GraphicsSpace& graphics = scene.GetGraphics();
  // The scene's own grid goes: the script lays out another one.
  graphics.GetQuadTree()->m_Rows = 0;
  graphics.GetQuadTree()->Build();
  auto mesh = std::make_unique<Mesh>();
  mesh->SetModel("box");
  scene.Add({15.0f, 0.0f, -15.0f}, std::move(mesh));
  scene.Collect();
  EXPECT_TRUE(scene.GetQueue().GetBatches().empty()) << "no tree, nothing found";

  lua_State* L = LuaSystem::Get().GetState();
  (void)MeshTest::EvalLua("1");
  luabridge::UserdataPtr::push(L, static_cast<void*>(&graphics),
                               luabridge::ClassKey<Graphics::GraphicsSpace>::classKey());
  lua_setglobal(L, "scene");
  EXPECT_EQ(MeshTest::EvalLua("(function() local tree = scene:GetQuadTree(); "
                              "tree.GridOrigin = Point3D(-20, -10, -20); "
                              "tree.CellSize = Vector3D(10, 20, 10); "
                              "tree.Columns = 4; tree.Rows = 4; tree:Build(); "
                              "return tree.Columns * tree.Rows end)()"),
            "16");
  const Graphics::QuadTree& tree = *graphics.GetQuadTree();
  EXPECT_TRUE(tree.HasTree());
  EXPECT_EQ(tree.m_GridOrigin, Math::Point3D(-20.0f, -10.0f, -20.0f));
  EXPECT_EQ(tree.m_CellSize, Math::Vector3D(10.0f, 20.0f, 10.0f));
  scene.Collect();
  EXPECT_EQ(scene.GetQueue().GetBatches().size(), 1u);
  (void)MeshTest::EvalLua("(function() scene = nil end)()");
}

TEST(SceneScripts, AnObjectsMeshPropertyFindsOnlyAMeshOfExactlyThatType)
{
  MeshTest::Scene scene;
  GameObject* plain = scene.Add({0.0f, 0.0f, 0.0f}, std::make_unique<Mesh>());
  GameObject* derived = scene.Add({5.0f, 0.0f, 0.0f}, std::make_unique<WallMesh>());
  lua_State* L = LuaSystem::Get().GetState();
  (void)MeshTest::EvalLua("1");
  for (auto [name, object] : {std::make_pair("plain", plain), std::make_pair("derived", derived)})
  {
    luabridge::UserdataPtr::push(L, static_cast<void*>(object),
                                 luabridge::ClassKey<GameObject>::classKey());
    lua_setglobal(L, name);
  }
  EXPECT_EQ(MeshTest::EvalLua("plain.Mesh ~= nil"), "true");
  EXPECT_EQ(MeshTest::EvalLua("(function() plain.Mesh.Model = 'sphere'; "
                              "return plain.Mesh.Model end)()"),
            "sphere");
  EXPECT_EQ(static_cast<Mesh*>(plain->GetComponent<Mesh>())->GetModelName(), "sphere");
  EXPECT_EQ(MeshTest::EvalLua("#plain.Mesh:GetIndices()"), "780") << "the sphere's indices";
  // A name that no model has is refused with a Lua error the script can
  // catch, naming it; the mesh keeps its model.
  const std::string refused = MeshTest::EvalLua(
    "(function() local ok, message = pcall(function() plain.Mesh.Model = 'NoSuchModel' end); "
    "return tostring(ok) .. ' ' .. message end)()");
  EXPECT_EQ(refused.rfind("false ", 0), 0u) << refused;
  EXPECT_NE(refused.find("Mesh.Model: no model named \"NoSuchModel\"; the mesh keeps the model it "
                         "has."),
            std::string::npos)
    << refused;
  EXPECT_EQ(static_cast<Mesh*>(plain->GetComponent<Mesh>())->GetModelName(), "sphere");
  EXPECT_EQ(MeshTest::EvalLua("plain.Mesh.Model"), "sphere");
  EXPECT_EQ(MeshTest::EvalLua("derived.Mesh"), "nil");
  (void)MeshTest::EvalLua("(function() plain = nil; derived = nil end)()");
}
