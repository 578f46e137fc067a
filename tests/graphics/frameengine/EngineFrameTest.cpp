// The whole frame through the graphics engine on the sample shaders: a box
// registered with a graphics space, lit by a light of that space and seen
// by its camera, drawn by the render queue and the stages and presented;
// a debug channel over it.
#include "core/Files.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "graphics/Drawable.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/InstanceBuffer.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/QuadTree.h"
#include "graphics/SceneSources.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureManager.h"
#include "input/Window.h"
#include "math/Matrix4x4.h"
#include "platform/Image.h"
#include "platform/gpu/SwapChain.h"

#include <gtest/gtest.h>

namespace
{
// One pixel in the byte order in which Presented reads the captured frame.
struct Rgba
{
  uint8_t r, g, b, a;
};

// Starts window and engine on the first call and hands out the same engine afterwards. The static
// local runs the lambda once per process, and a failed start is reported again on every later
// call.
Graphics::GraphicsEngine& Engine()
{
  static bool started = [] {
    // Comes first, so that the engine starts with the data directory of the source tree already
    // set.
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    ::Window& window = ::Window::Get();
    // The window is shared by the whole process and may already be running; it has to exist before
    // the engine is initialised.
    if (!window.IsInitialized())
      window.Initialize();
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    engine.SetFullscreenFlag(false);
    engine.SetUseWindowSize(true);
    engine.Initialize();
    return engine.IsInitialized();
  }();
  EXPECT_TRUE(started);
  return Graphics::GraphicsEngine::Get();
}

// The sample box with the sample geometry program, resolved by its names.
class Box : public Graphics::Drawable
{
public:
  Box()
  {
    m_Selection.Vertex = "BaseVertex";
    m_Selection.Pixel = "BasePixel";
    // The same id under which the test registers the box with the space and removes it again.
    m_Owner.SetId(7);
  }
  // The interface asks for a mutable pointer from a const method, hence the cast; m_Owner itself
  // is not a const object.
  GameObject* GetDrawableOwner() const override { return const_cast<GameObject*>(&m_Owner); }
  uint32_t GetModelId() const override { return Model()->GetId(); }
  Graphics::ShaderSelection& GetShaderSelection() override { return m_Selection; }
  bool RayTest(float&, float, const Math::Point3D&, const Math::Vector3D&) override
  {
    return false;
  }
  void BindGeometry() override { Model()->Bind(); }
  uint32_t FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                            Graphics::InstanceBuffer& buffer) override
  {
    // Texture and colour are set before the base class fills in the instance, so the box is drawn
    // with known inputs. The colour is looked up first, because FindVariable returns null for a
    // program without it.
    program.SetTexture("t_DiffuseTexture",
                       Graphics::GraphicsEngine::Get().GetTextureManager().GetMissingTexture());
    if (Graphics::ProgramVariable* colour = program.FindVariable("f4_Color"))
      program.SetVariable(*colour, Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
    return Drawable::FillInstanceData(world, program, buffer);
  }
  int GetDrawMode() const override { return 0; }
  uint32_t GetElementCount() const override { return Model()->GetIndexCount(); }

private:
  static Graphics::Model* Model()
  {
    return Graphics::GraphicsEngine::Get().GetModelManager().GetModel("box");
  }
  Graphics::ShaderSelection m_Selection;
  GameObject m_Owner;
};

// A fixed camera at z = 3 that looks at the origin. The matrix is computed in UpdateView alone, so
// GetViewMatrix is useful only after that call.
class Camera : public Graphics::CameraView
{
public:
  void UpdateView() override
  {
    m_View =
      Math::MatrixLookAt(m_Eye, Math::Point3D(0.0f, 0.0f, 0.0f), Math::Vector3D(0.0f, 1.0f, 0.0f));
  }
  const Math::Matrix4x4& GetViewMatrix() const override { return m_View; }
  Math::Point3D GetCameraPosition() const override { return m_Eye; }
  Math::Vector3D GetViewVector() const override { return Math::Vector3D(0.0f, 0.0f, -1.0f); }

private:
  Math::Point3D m_Eye{0.0f, 0.0f, 3.0f};
  Math::Matrix4x4 m_View;
};

// Reads the captured frame at a relative position, 0 to 1 from the left and from the top. The
// frame must not be empty, which the test asserts after its first update.
Rgba Presented(const Platform::Gpu::SwapChain& swapChain, float u, float v)
{
  // Scaling by the width minus one keeps u = 1 on the last column. At a width of 1024, u = 0.5
  // gives 511.5, cut to column 511.
  const uint32_t x =
    static_cast<uint32_t>(u * static_cast<float>(swapChain.GetCapturedWidth() - 1));
  const uint32_t y =
    static_cast<uint32_t>(v * static_cast<float>(swapChain.GetCapturedHeight() - 1));
  const uint8_t* p =
    swapChain.GetCapturedFrame().data() + (size_t(y) * swapChain.GetCapturedWidth() + x) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

// Renders three frames of one scene, without a light, with a light and with a debug line, and
// compares the presented pixels, so that each step is measured against the one before.
TEST(EngineFrame, ASpacesBoxIsLitByItsLightAndDebugLinesDrawOverIt)
{
  Graphics::GraphicsEngine& engine = Engine();
  ASSERT_TRUE(engine.IsInitialized());
  Platform::Gpu::SwapChain& swapChain = *engine.GetSwapChain();
  // Must be on before the first update, since the frame is captured when it is presented.
  swapChain.SetCaptureOnPresent(true);

  Graphics::GraphicsSpace space;
  Graphics::QuadTree& tree = *space.GetQuadTree();
  // Four cells of 10 units from -20 reach to 20 in x and z, and the height runs from -5 to 5, so
  // the origin the camera looks at lies well inside. The values are set before Build.
  tree.m_GridOrigin = Math::Point3D(-20.0f, -5.0f, -20.0f);
  tree.m_CellSize = Math::Vector3D(10.0f, 10.0f, 10.0f);
  tree.m_Rows = 4;
  tree.m_Columns = 4;
  tree.Build();

  Box box;
  Transform boxPlace;
  space.AddGraphicsComponent(7, &box, &boxPlace);
  Camera camera;
  space.SetCamera(&camera);

  // No light on: the frame is black.
  space.Update(1.0f / 60.0f);
  // The space is updated before the engine each time, so the engine draws the state that the space
  // has just taken in.
  engine.Update(1.0f / 60.0f);
  ASSERT_FALSE(swapChain.GetCapturedFrame().empty());
  const Rgba dark = Presented(swapChain, 0.5f, 0.5f);

  Graphics::LightSettings light;
  light.Type = 1;
  light.Range = 10.0f;
  light.Diffuse = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
  Transform lightPlace;
  // Between the camera at z = 3 and the origin, so the light falls on the side of the box that the
  // camera sees.
  lightPlace.m_Position = Math::Point3D(0.0f, 0.0f, 2.0f);
  space.AddLight(&light, &lightPlace);
  space.Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  const Rgba lit = Presented(swapChain, 0.5f, 0.5f);
  // The margin of 150, out of a possible 765, keeps small differences between two frames from
  // passing as light.
  EXPECT_GT(lit.r + lit.g + lit.b, dark.r + dark.g + dark.b + 150) << "the light brightens the box";
  const Rgba corner = Presented(swapChain, 0.0f, 0.0f);
  EXPECT_EQ(corner.r + corner.g + corner.b, 0) << "nothing lights the empty corner";

  // A debug line across the top of the picture, on a channel that is on.
  Graphics::DebugDraw::DebugMode(true, "FrameTest");
  Graphics::DebugDraw::AddLine(Math::Point3D(-5.0f, 0.9f, 0.0f), Math::Point3D(5.0f, 0.9f, 0.0f),
                               "FrameTest", Math::Color(0.0f, 1.0f, 0.0f, 1.0f),
                               Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
  space.Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  int greenRows = 0;
  // Walks down the upper half of one column in small steps, because the line may be a single row
  // high. A row can be counted more than once in a low picture, which does no harm, as one hit is
  // enough.
  for (float v = 0.0f; v <= 0.5f; v += 0.002f)
  {
    const Rgba pixel = Presented(swapChain, 0.75f, v);
    // The limit on red keeps the white light on the box from counting as the green line.
    greenRows += pixel.g > 200 && pixel.r < 100 ? 1 : 0;
  }
  EXPECT_GT(greenRows, 0) << "the line shows";
  Graphics::DebugDraw::DebugMode(false, "FrameTest");

  // The space was given the addresses of locals that are destroyed before it, so they are taken
  // out first. Capturing is switched off because the engine outlives this test.
  space.RemoveLight(&light);
  space.RemoveGraphicsComponent(7);
  space.RemoveCamera(&camera);
  swapChain.SetCaptureOnPresent(false);
}
}
