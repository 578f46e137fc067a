// The room editor's view of the current room as the room's edits keep it:
// tile boxes recoloured by changed tiles in Floor mode only, previews that
// follow inserted and removed prototypes, the focus and selection that end
// with a removal, the selection's rules, and the room manager's script
// functions that reach the view through its hooks.
#include "EditorTestSupport.h"

#include "components/Mesh.h"
#include "editor/RoomEditing.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "rooms/Room.h"
#include "rooms/RoomEditorHooks.h"
#include "support/RoomPrototypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace EditorTest
{
namespace
{
using Grid = std::vector<std::vector<int>>;

class RoomEditorViewTest : public CatalogueFixture
{
protected:
  static RoomEditing& Editing() { return EditorSystem::Get().GetRoomEditing(); }
  static RoomEditorView& View() { return Editing().View(); }
  static RoomEditor& Window() { return *EditorSystem::Get().GetRoomEditor(); }
  static Room& Current() { return *Rooms().GetCurrentRoom(); }

  // The current room's prototypes become clones of Crate named "0" to
  // "n - 1".
  static void UseObjects(int count) { TestSupport::UseNumberedCrates(Current(), count); }
  static std::string Names() { return TestSupport::PrototypeNames(Current()); }
};
}

TEST_F(RoomEditorViewTest, AChangedTileRecoloursItsBoxOnlyWhileTheEditorEditsFloors)
{
  GameObject box;
  Mesh* mesh = static_cast<Mesh*>(box.AddComponentUninitialized(std::make_unique<Mesh>()));
  const Math::Color untouched(0.25f, 0.25f, 0.25f, 1.0f);
  mesh->GetMaterial().SetDiffuse(untouched);
  View().AddEditorObject(&box);
  View().GetEditorGrid() = {{-1, 0}};
  RoomData floor;
  floor.m_RoomVec = {{1, 1}};
  Current().SetRoomFloor(floor);

  // Outside Floor mode a tile changes and its box keeps its colour.
  Editing().SetEditorMode(EditorMode::Object);
  Editing().SetTile(1, 0, 0);
  EXPECT_EQ(Current().GetRoomFloor().m_RoomVec, (Grid{{1, 0}}));
  EXPECT_EQ(mesh->GetMaterial().Diffuse, untouched);

  Editing().SetEditorMode(EditorMode::Floor);
  Editing().SetTile(1, 0, 2);
  EXPECT_EQ(mesh->GetMaterial().Diffuse, Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
  mesh->GetMaterial().SetDiffuse(untouched);
  Editing().SetTile(1, 0, 2); // unchanged: no colour
  Editing().SetTile(0, 0, 0); // no box there
  Editing().SetTile(2, 0, 3); // outside the grid
  Editing().SetTile(-1, 0, 3);
  Editing().SetTile(0, 1, 3);
  EXPECT_EQ(Current().GetRoomFloor().m_RoomVec, (Grid{{0, 2}}));
  EXPECT_EQ(mesh->GetMaterial().Diffuse, untouched);
  View().DestroyEditorObjects();
}

TEST_F(RoomEditorViewTest, RemovingObjectsEndsTheFocusTheSelectionAndTheWindowsObject)
{
  UseObjects(5);
  Window().SetObjectIndex(2);
  GameObject selected;
  View().AddSelectedObject(&selected, 2);
  Editing().RemoveObjects({3, 1, 1, 9});
  EXPECT_EQ(Names(), "024");
  EXPECT_EQ(Window().GetObjectIndex(), -1);
  EXPECT_TRUE(View().GetSelectedObjects().empty());
  EXPECT_EQ(View().GetFocusedObject(), (std::pair<GameObject*, int>{nullptr, -1}));
}

TEST_F(RoomEditorViewTest, InsertObjectShowsAPreviewAndMovesThePreviewsAtOrAboveItsIndexUp)
{
  UseObjects(3);
  Engine::Space* level = Engine::Space::Level();
  ASSERT_NE(level, nullptr);
  std::vector<GameObject*> previews;
  for (unsigned i = 0; i < 3; ++i)
  {
    previews.push_back(level->AddObject(Current().GetGameObject(i)->Clone(), false));
    View().AddPreviewObject(previews.back(), i);
  }

  std::unique_ptr<GameObject> prototype = Current().GetGameObject(0)->Clone();
  prototype->SetName("new");
  GameObject* preview = Editing().InsertObject(std::move(prototype), 1);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(Names(), "0new12");
  EXPECT_EQ(preview->GetSpace(), level);
  EXPECT_TRUE(preview->IsGraphicsOnly());
  EXPECT_EQ(View().GetObjectIndex(preview), 1u);
  EXPECT_EQ(View().GetObjectIndex(previews[0]), 0u);
  EXPECT_EQ(View().GetObjectIndex(previews[1]), 2u);
  EXPECT_EQ(View().GetObjectIndex(previews[2]), 3u);
  EXPECT_EQ(View().GetEditorObject(3), previews[2]);

  // Removing the prototype removes its preview and moves the others down.
  Editing().RemoveObjects({1});
  EXPECT_EQ(Names(), "012");
  EXPECT_TRUE(level->IsQueuedForDestruction(preview));
  EXPECT_EQ(View().GetObjectIndex(preview), ~0u);
  EXPECT_EQ(View().GetObjectIndex(previews[2]), 2u);
  EXPECT_EQ(View().GetEditorObject(7), nullptr);
  View().ClearEditorObjects();
  level->GarbageCollectObjects();
}

TEST_F(RoomEditorViewTest, CreatePreviewsShowsEachPrototypeAtItsIndexAndMovesPreviewsHeldUp)
{
  UseObjects(4);
  GameObject held;
  View().AddPreviewObject(&held, 0);
  View().CreatePreviews(Current());

  const std::map<GameObject*, unsigned> previews = View().GetPreviewMap();
  ASSERT_EQ(previews.size(), 5u);
  for (unsigned i = 0; i < 4; ++i)
  {
    GameObject* preview = View().GetEditorObject(i);
    ASSERT_NE(preview, nullptr) << i;
    EXPECT_EQ(preview->GetName(), std::to_string(i));
    EXPECT_EQ(preview->GetSpace(), Engine::Space::Level());
    EXPECT_TRUE(preview->IsGraphicsOnly());
    EXPECT_EQ(View().GetObjectIndex(preview), i);
  }
  // As adding each preview at its index would have moved it.
  EXPECT_EQ(View().GetObjectIndex(&held), 4u);
  View().ClearRoomObjects();
  Engine::Space::Level()->GarbageCollectObjects();
}

TEST_F(RoomEditorViewTest, SelectionAndFocusFollowTheEditorsRulesAlsoThroughTheRoomManager)
{
  GameObject first, second;
  // The room manager's script functions reach the view.
  Rooms().AddSelectedObject(&first, 0);
  View().AddSelectedObject(&second, 4);
  EXPECT_EQ(View().GetFocusedObject(), (std::pair<GameObject*, int>{&first, 0}));
  EXPECT_TRUE(View().IsSelected(&second));
  Rooms().UnselectObjects();
  EXPECT_FALSE(View().IsSelected(&second));
  EXPECT_EQ(View().GetFocusedObject(), (std::pair<GameObject*, int>{&first, 0}));
  Rooms().SetFocusedObject(&second, 4);
  EXPECT_EQ(View().GetFocusedObject(), (std::pair<GameObject*, int>{&second, 4}));

  View().AddPreviewObject(&first, 3);
  EXPECT_EQ(Rooms().GetObjectIndex(&first), 3u);
  EXPECT_EQ(Rooms().GetEditorObject(3), &first);
  EXPECT_EQ(Rooms().GetObjectIndex(&second), RoomEditorHooks::kNoIndex);
  View().ClearRoomObjects();
}

TEST_F(RoomEditorViewTest, TheRoomManagerReachesTheLatestLivingEditingAndNoneThatEnded)
{
  GameObject object;
  View().AddPreviewObject(&object, 0);
  ASSERT_EQ(Rooms().GetObjectIndex(&object), 0u);
  {
    RoomEditing other(EditorSystem::Get());
    EXPECT_EQ(Rooms().GetObjectIndex(&object), RoomEditorHooks::kNoIndex);
    other.View().AddPreviewObject(&object, 2);
    EXPECT_EQ(Rooms().GetObjectIndex(&object), 2u);
    Rooms().AddSelectedObject(&object, 2);
    EXPECT_TRUE(other.View().IsSelected(&object));
    EXPECT_FALSE(View().IsSelected(&object));
    other.View().ClearRoomObjects();
  }
  // The editor system's own editing again; once it ends too, nothing.
  EXPECT_EQ(Rooms().GetObjectIndex(&object), 0u);
  View().ClearRoomObjects();
  {
    RoomEditing ended(EditorSystem::Get());
  }
  EXPECT_EQ(Rooms().GetObjectIndex(&object), RoomEditorHooks::kNoIndex);
}

TEST_F(RoomEditorViewTest, StartingTheEditorAgainStartsTheRoomEditingAfresh)
{
  GameObject object;
  View().AddPreviewObject(&object, 1);
  Editing().SetEditorMode(EditorMode::Floor);
  Editing().SetObjectMode(ObjectMode::Scale);
  Editing().SetFloorMode(FloorMode::Pit);
  Editing().Settings().snapToGrid = true;
  EditorSystem::Get().Initialize();
  EXPECT_EQ(Editing().GetEditorMode(), EditorMode::Object);
  EXPECT_EQ(Editing().GetObjectMode(), ObjectMode::Translate);
  EXPECT_EQ(Editing().GetFloorMode(), FloorMode::Floor);
  EXPECT_FALSE(Editing().Settings().snapToGrid);
  // The old editing's hooks went with it; the new one's are asked.
  EXPECT_EQ(Rooms().GetObjectIndex(&object), RoomEditorHooks::kNoIndex);
  View().AddPreviewObject(&object, 2);
  EXPECT_EQ(Rooms().GetObjectIndex(&object), 2u);
  View().ClearRoomObjects();
}
}
