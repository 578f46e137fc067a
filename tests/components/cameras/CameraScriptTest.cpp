// What scripts see of cameras: the components as properties of their
// object, the view vector, the controller's members and commands.
#include "CameraTestSupport.h"

#include "engine/SpaceManager.h"
#include "script/LuaSystem.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cfloat>
#include <string>

namespace
{
// "" or the error of the chunk.
std::string RunScript(const std::string& code)
{
  return TestSupport::RunLua(TestSupport::LuaSystemState(), code);
}
}

// Builds one object with all the camera components in the shared level space, drives it through
// two Lua chunks and checks the results on the C++ side. The object is found by its id, so it must
// be in the space before the script text is put together.
TEST(CameraScripts, ScriptsDriveTheCameraAndItsController)
{
  Engine::Space& level = *Engine::SpaceManager::Get().GetSpace(0);
  // The level outlives this test, so a graphics space may already be there; one is added only when
  // it is missing.
  if (!level.GetSystem<Graphics::GraphicsSpace>())
    level.AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                    &Meta::TypeOf<Graphics::GraphicsSpace>());
  auto built = std::make_unique<GameObject>();
  built->AddComponent(std::make_unique<Transform>());
  built->AddComponent(std::make_unique<Camera>());
  built->AddComponent(std::make_unique<CameraController>());
  built->AddComponent(std::make_unique<CameraFocus>());
  GameObject* object = level.AddObject(std::move(built), true);
  auto* controller = object->GetComponent<CameraController>();

  // Max_X and Max_Y are both set before the reset so that the checks can tell the reset axis from
  // the one left alone.
  const std::string script = "local object = Space.Level:GetGameObject(" +
                             std::to_string(object->GetId()) +
                             ")\n"
                             "object.Camera.ViewVector = Vector3D(3, 0, 4)\n"
                             "object.Camera:SetAsPrimaryCamera()\n"
                             "local controller = object.CameraController\n"
                             "controller.DeadZone = 3\n"
                             "controller.Max_X = 5\n"
                             "controller.Max_Y = 6\n"
                             "controller:ResetConstraints(true, false, false)\n"
                             "controller:CameraShake(Vector3D(1, 2, 3), 0.5, 0.1)\n"
                             "object.CameraFocus.ViewDistance = 2\n";
  ASSERT_EQ(RunScript(script), "");
  // The vector was assigned after initialisation, so the property itself must normalise: (3, 0, 4)
  // has length 5, giving (0.6, 0, 0.8).
  CameraTest::ExpectNear(object->GetComponent<Camera>()->m_ViewVector,
                         Math::Vector3D(0.6f, 0.0f, 0.8f));
  EXPECT_EQ(level.GetSystem<Graphics::GraphicsSpace>()->GetCamera(),
            object->GetComponent<Camera>());
  EXPECT_EQ(controller->m_DeadZone, 3.0f);
  // Only the first flag was true: X goes back to unlimited, while Y keeps its 6.
  EXPECT_EQ(controller->m_Max_X, FLT_MAX);
  EXPECT_EQ(controller->m_Max_Y, 6.0f);
  // The shake was issued last, so its vector is at the back of the list.
  ASSERT_EQ(controller->GetCommands().size(), 2u);
  CameraTest::ExpectNear(controller->GetCommands().back().m_Vector,
                         Math::Vector3D(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(object->GetComponent<CameraFocus>()->m_ViewDistance, 2.0f);

  // The first chunk's locals ended with it, so the object is looked up again.
  ASSERT_EQ(RunScript("local object = Space.Level:GetGameObject(" +
                      std::to_string(object->GetId()) +
                      ")\n"
                      "object.CameraController:CinematicPan(Point3D(1, 2, 3), 4, 1, 1)\n"),
            "");
  EXPECT_EQ(controller->GetCommands().back().m_Kind, CameraCommandKind::Pan);
  // Destroy alone does not delete; the collection does, and the object and controller pointers
  // dangle after it.
  object->Destroy();
  level.GarbageCollectObjects();
}
