// The camera: its view matrix, the view vector it keeps normalised, and
// which camera of a space is the current one.
#include "CameraTestSupport.h"

#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

using CameraTest::Scene;

namespace
{
void ExpectMatrixNear(const Math::Matrix4x4& actual, const Math::Matrix4x4& expected)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-4f)
        << "row " << row << " column " << column;
}

bool SameMatrix(const Math::Matrix4x4& a, const Math::Matrix4x4& b)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (std::fabs(a.m[row][column] - b.m[row][column]) > 1e-5f)
        return false;
  return true;
}

const Graphics::GlobalShaderVariables& ShaderVariables()
{
  return Graphics::GraphicsEngine::Get().GetGlobalShaderVariables();
}
}

// Eye (0, 10, -10) looking along (0, -1, 1): z = (0, a, -a), x = (-1, 0, 0),
// y = (0, a, a) with a = 1/sqrt(2), and the last row -x.E, -y.E, -z.E.
TEST(Camera, ViewMatrixRowsAreTheRightHandedLookAt)
{
  Scene scene;
  GameObject* object = scene.AddCamera({0.0f, 10.0f, -10.0f}, {0.0f, -1.0f, 1.0f});
  Camera& camera = *object->GetComponent<Camera>();
  camera.UpdateView();
  const float a = 0.70710678f;
  ExpectMatrixNear(camera.m_ViewMatrix,
                   Math::Matrix4x4(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, a, a, 0.0f, 0.0f, a, -a, 0.0f,
                                   0.0f, 0.0f, -20.0f * a, 1.0f));

  // The graphical offset plays no part in the view.
  object->GetComponent<Transform>()->m_Offset = Math::Point3D(5.0f, 5.0f, 5.0f);
  const Math::Matrix4x4 before = camera.m_ViewMatrix;
  camera.UpdateView();
  EXPECT_TRUE(SameMatrix(camera.m_ViewMatrix, before));
}

// A view vector without a direction has no view matrix: the previous one
// stays rather than becoming not-a-number.
TEST(Camera, AViewWithoutDirectionKeepsThePreviousMatrix)
{
  Scene scene;
  Camera& camera =
    *scene.AddCamera({1.0f, 2.0f, 3.0f}, {0.0f, -1.0f, 1.0f})->GetComponent<Camera>();
  camera.UpdateView();
  const Math::Matrix4x4 good = camera.m_ViewMatrix;
  camera.SetViewVector(Math::Vector3D(0.0f, 0.0f, 0.0f));
  camera.UpdateView();
  EXPECT_TRUE(SameMatrix(camera.m_ViewMatrix, good));
}

// A camera looking along its up vector (straight down or up) takes another
// up axis and shows what it looks at in the middle of the screen.
TEST(Camera, ACameraLookingAlongItsUpVectorStillGetsAView)
{
  const Math::Vector3D views[] = {{0.0f, -1.0f, 0.0f}, {0.0f, 3.0f, 0.0f}};
  for (const Math::Vector3D& view : views)
  {
    SCOPED_TRACE(view.Print());
    Scene scene;
    const Math::Point3D eye(0.0f, view.y < 0.0f ? 10.0f : -10.0f, 0.0f);
    Camera& camera = *scene.AddCamera(eye, {0.0f, -1.0f, 1.0f})->GetComponent<Camera>();
    camera.UpdateView();
    const Math::Matrix4x4 before = camera.m_ViewMatrix;
    camera.SetViewVector(view);
    camera.UpdateView();
    const Math::Matrix4x4& m = camera.m_ViewMatrix;
    EXPECT_FALSE(SameMatrix(m, before)) << "the view changed";
    // The origin, 10 units along the view, lies on the view axis: (0, 0, -10)
    // in view space, the centre of the screen.
    const float x = m.m[3][0];
    const float y = m.m[3][1];
    const float z = m.m[3][2];
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    EXPECT_NEAR(z, -10.0f, 1e-4f);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(std::isfinite(m.m[row][column]));
  }
}

TEST(Camera, TheViewVectorIsKeptNormalised)
{
  struct Case
  {
    Math::Vector3D given;
    Math::Vector3D stored;
  };
  const Case cases[] = {
    {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, // the default stays zero
    {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.given.Print());
    Camera camera;
    camera.SetViewVector(c.given);
    CameraTest::ExpectNear(camera.GetViewVector(), c.stored);
    // Initialize normalises what a file or a copy put there directly.
    Scene scene;
    Camera& started = *scene.AddCamera({0.0f, 0.0f, 0.0f}, c.given)->GetComponent<Camera>();
    CameraTest::ExpectNear(started.m_ViewVector, c.stored);
  }
}

TEST(Camera, TheLastInitialisedOrPrimaryCameraIsCurrent)
{
  Scene scene;
  Graphics::GraphicsSpace& graphics = scene.GetGraphics();
  GameObject* first = scene.AddCamera({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f});
  GameObject* second = scene.AddCamera({-4.0f, 5.0f, -6.0f}, {1.0f, 0.0f, 0.0f});
  Camera* firstCamera = first->GetComponent<Camera>();
  Camera* secondCamera = second->GetComponent<Camera>();
  EXPECT_EQ(graphics.GetCamera(), secondCamera);
  CameraTest::ExpectNear(ShaderVariables().GetCameraPosition(), Math::Point3D(-4.0f, 5.0f, -6.0f));

  // Made primary, the first camera's view is rebuilt and published at once.
  first->GetComponent<Transform>()->m_Position = Math::Point3D(7.0f, 8.0f, 9.0f);
  firstCamera->SetAsPrimaryCamera();
  EXPECT_EQ(graphics.GetCamera(), firstCamera);
  CameraTest::ExpectNear(ShaderVariables().GetCameraPosition(), Math::Point3D(7.0f, 8.0f, 9.0f));
  CameraTest::ExpectNear(ShaderVariables().GetCameraView(), Math::Vector3D(0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(SameMatrix(ShaderVariables().GetView(), firstCamera->m_ViewMatrix));
  EXPECT_NEAR(firstCamera->m_ViewMatrix.m[3][2], 9.0f, 1e-4f); // -z.E with z = (0, 0, -1)

  // Going away, a camera that is not current leaves the current one alone;
  // the current one leaves the space without a camera.
  scene.Remove(second);
  EXPECT_EQ(graphics.GetCamera(), firstCamera);
  scene.Remove(first);
  EXPECT_EQ(graphics.GetCamera(), nullptr);
}

TEST(Camera, AChangedViewShowsFromTheNextGraphicsUpdate)
{
  Scene scene;
  Camera& camera =
    *scene.AddCamera({0.0f, 10.0f, -10.0f}, {0.0f, -1.0f, 1.0f})->GetComponent<Camera>();
  const Math::Matrix4x4 before = camera.m_ViewMatrix;
  camera.SetViewVector({1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(SameMatrix(camera.m_ViewMatrix, before));
  scene.GetGraphics().Update(1.0f / 60.0f);
  EXPECT_FALSE(SameMatrix(camera.m_ViewMatrix, before));
  CameraTest::ExpectNear(ShaderVariables().GetCameraView(), Math::Vector3D(1.0f, 0.0f, 0.0f));
}

TEST(Camera, ACloneCopiesTheViewAndIsNotCurrentUntilStarted)
{
  Scene scene;
  GameObject* object = scene.AddCamera({0.0f, 10.0f, -10.0f}, {0.0f, -1.0f, 1.0f});
  const Camera& camera = *object->GetComponent<Camera>();
  std::unique_ptr<Component> copy = camera.Clone();
  const Camera& clone = static_cast<const Camera&>(*copy);
  EXPECT_TRUE(SameMatrix(clone.m_ViewMatrix, camera.m_ViewMatrix));
  CameraTest::ExpectNear(clone.m_ViewVector, camera.m_ViewVector);
  EXPECT_EQ(scene.GetGraphics().GetCamera(), &camera);
}
