#include <imgui.h>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "math/MathEdit.h"
#include "support/GuiContext.h"

using namespace Math;
using MathTest::Near;

namespace
{
// One GUI frame around the fields under test.
class GuiFrame
{
public:
  GuiFrame()
  {
    ImGui::NewFrame();
    ImGui::Begin("Fields");
  }
  ~GuiFrame()
  {
    ImGui::End();
    ImGui::EndFrame();
  }

private:
  TestSupport::GuiContext m_Context;
};
}

TEST(MathEditFields, ShowingAQuaternionStoresItsCanonicalForm)
{
  GuiFrame frame;
  Quaternion scaled(0, 0, 0, 2);
  EXPECT_FALSE(EditQuaternion("Rotation", scaled));
  EXPECT_TRUE(Near(scaled, Quaternion(), 0.0f));

  // -q is the same rotation; the field rebuilds it from its angles.
  const Quaternion q = Quaternion::CreateFromEuler(10, 20, 30);
  Quaternion negated(-q.x, -q.y, -q.z, -q.w);
  EXPECT_FALSE(EditQuaternion("Rotation 2", negated));
  EXPECT_TRUE(Near(negated, q, 1e-5f));

  Vector3D v(1, 2, 3);
  EXPECT_FALSE(EditVector3D("Position", v));
  EXPECT_TRUE(Near(v, Vector3D(1, 2, 3), 0.0f));
}
