// Editor meshes: present only in the editor's game state, drawn as a mesh
// or as a blue box that is picked only in the room editor's zones mode.
#include "MeshTestSupport.h"

#include "components/EditorMesh.h"
#include "engine/GameStateManager.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The game state manager with one state of the name, current; gone again
// at the end of the test.  The zones check a test sets is put back to the
// one installed before.
struct StateScope
{
  explicit StateScope(const std::string& name) : zonesCheck(EditorMesh::GetZonesModeCheck())
  {
    GameStateManager::Destroy();
    GameStateManager::Get().AddGameState(name);
  }
  ~StateScope()
  {
    GameStateManager::Destroy();
    EditorMesh::SetZonesModeCheck(zonesCheck);
  }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

  const EditorMesh::ZonesModeCheck zonesCheck;
};

std::unique_ptr<EditorMesh> BoxMarker(bool wireframe)
{
  auto mesh = std::make_unique<EditorMesh>();
  mesh->SetModel("box");
  mesh->m_WireframeBox = wireframe;
  return mesh;
}

bool Hit(EditorMesh& mesh)
{
  float distance = 0.0f;
  return mesh.IntersectRay(distance, 0.0f, {0, 0, -10}, {0, 0, 1});
}
}

TEST(EditorMesh, OutsideTheEditorStateItIsInert)
{
  StateScope state("GameplayState");
  MeshTest::Scene scene;
  GameObject* object = scene.Add({0, 0, 0}, BoxMarker(false));
  EditorMesh& mesh = *object->GetComponent<EditorMesh>();
  EXPECT_FALSE(EditorMesh::InEditorState());
  EXPECT_EQ(mesh.GetGraphicsSpace(), nullptr);
}

TEST(EditorMesh, InTheEditorAWireframeBoxIsHiddenAndPickedOnlyInZonesMode)
{
  StateScope state("EditorState");
  MeshTest::Scene scene;
  EditorMesh& plain = *scene.Add({0, 0, 0}, BoxMarker(false))->GetComponent<EditorMesh>();
  EditorMesh& box = *scene.Add({0, 0, 0}, BoxMarker(true))->GetComponent<EditorMesh>();
  EXPECT_TRUE(EditorMesh::InEditorState());
  EXPECT_NE(plain.GetGraphicsSpace(), nullptr);
  EXPECT_NE(box.GetGraphicsSpace(), nullptr);
  EXPECT_TRUE(plain.m_Render);
  EXPECT_FALSE(box.m_Render);

  bool zones = false;
  EditorMesh::SetZonesModeCheck([&zones] { return zones; });
  EXPECT_TRUE(Hit(plain));
  EXPECT_FALSE(Hit(box));
  zones = true;
  EXPECT_TRUE(Hit(box));
  EditorMesh::SetZonesModeCheck(nullptr);
  EXPECT_FALSE(Hit(box));

  const Meta::Data& record = Meta::TypeOf<EditorMesh>();
  EXPECT_NE(record.GetMember("WireframeBox"), nullptr);
  EXPECT_NE(Meta::TypeOf<GameObject>().GetProperty("EditorMesh"), nullptr);
  EXPECT_EQ(Component::GetDependencies("EditorMesh"), std::vector<std::string>{"Transform"});
}
