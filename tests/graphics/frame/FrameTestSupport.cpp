/*
 * Draws 64 by 64 frames on the engine's shared device and copies them back to the CPU, so that
 * tests can compare pixels. The device is made once and kept; SetUp gives each test fresh shader
 * variables, models and a back buffer, and MakeRenderer must follow before a frame is rendered or
 * a program fetched. TestLights and TestDrawable feed the renderer directly through the engine's
 * own light and drawable interfaces. Camera and light resources travel through the global shader
 * variables by name, so the TestLights made last is the one published.
 */
#include "FrameTestSupport.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ShaderProgram.h"
#include "math/Matrix4x4.h"
#include "math/Vector3D.h"
#include "platform/Image.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace FrameTest
{
namespace fs = std::filesystem;
namespace Gpu = Platform::Gpu;
using Graphics::GraphicsEngine;

namespace
{
Gpu::Device& Device()
{
  return *GraphicsEngine::Get().GetDevice();
}

Gpu::DeviceContext& Context()
{
  return *GraphicsEngine::Get().GetDeviceContext();
}
}

// The buffer has 64 slots and UploadLights needs one for its closing record, which leaves 63 for
// lights.
TestLights::TestLights(Graphics::VariableTable& globals, uint32_t width, uint32_t height)
{
  Gpu::BufferDesc desc;
  desc.ByteWidth = 64 * sizeof(Graphics::LightRecord);
  // Dynamic usage with CPU write access is what lets UploadLights map the buffer with
  // WriteDiscard.
  desc.Usage = Gpu::Usage::Dynamic;
  desc.BindFlags = Gpu::BindFlag::ShaderResource;
  desc.CPUAccessFlags = Gpu::CpuAccess::Write;
  desc.MiscFlags = Gpu::ResourceMisc::BufferStructured;
  desc.StructureByteStride = sizeof(Graphics::LightRecord);
  m_Buffer = Device().CreateBuffer(desc, nullptr);
  Gpu::ViewDesc view;
  view.ViewDimension = Gpu::ViewDimension::Buffer;
  view.NumElements = 64;
  globals.SetResource("sb_lights", Device().CreateShaderResourceView(m_Buffer, &view));

  Gpu::Texture3DDesc list;
  // Sizes the list in tiles rather than pixels, partial tiles counting as whole: a 64 by 64 frame
  // gets 4 by 4, and 800 by 600 gets 50 by 38.
  Graphics::LightingStage::DispatchSize(width, height, list.Width, list.Height);
  list.Depth = 1025;
  list.Format = Gpu::Format::R16_UInt;
  list.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::UnorderedAccess;
  m_List = Device().CreateTexture3D(list, nullptr);
  m_ListAccess = Device().CreateUnorderedAccessView(m_List, nullptr);
  globals.SetResource("t3D_LightList", Device().CreateShaderResourceView(m_List, nullptr));
}

// The reference points into m_Records, so change the light through it before the next AddPoint,
// which may move the records.
Graphics::LightRecord& TestLights::AddPoint(float x, float y, float z, float range)
{
  Graphics::LightRecord record = Graphics::LightManager::DefaultLight();
  record.Type = Graphics::LightingStage::kPoint;
  record.Position[0] = x;
  record.Position[1] = y;
  record.Position[2] = z;
  record.Range = range;
  record.Diffuse[0] = record.Diffuse[1] = record.Diffuse[2] = 1.0f;
  m_Records.push_back(record);
  return m_Records.back();
}

// Packs the records whose type is not 0 to the front and returns their number. With three records,
// the middle one of type 0, slots 0 and 1 hold lights, slot 2 the default light, and the result is
// 2.
uint32_t TestLights::UploadLights()
{
  Gpu::MappedSubresource mapped;
  // Discarding leaves the old contents undefined, so the lights are written again from slot 0 on
  // every upload.
  if (!Context().Map(m_Buffer, 0, Gpu::MapType::WriteDiscard, 0, &mapped))
    return 0;
  uint32_t count = 0;
  auto* out = static_cast<Graphics::LightRecord*>(mapped.pData);
  for (const Graphics::LightRecord& record : m_Records)
    if (record.Type != 0)
      out[count++] = record;
  out[count] = Graphics::LightManager::DefaultLight();
  Context().Unmap(m_Buffer, 0);
  return count;
}

// Model and program are kept as plain pointers and not owned; both must outlive the drawable.
TestDrawable::TestDrawable(Graphics::Model* model, Graphics::ShaderProgram* program,
                           const Math::Color& colour, uint32_t rows)
  : m_Model(model), m_Colour(colour), m_Rows(rows)
{
  m_Selection.Program = program;
  m_Selection.Changed = false;
}

uint32_t TestDrawable::GetModelId() const
{
  return m_Model->GetId();
}

void TestDrawable::BindGeometry()
{
  m_Model->Bind(Context());
}

uint32_t TestDrawable::GetElementCount() const
{
  return m_Model->GetIndexCount();
}

// Writes exactly m_Rows rows whatever the program is: 4 send the world matrix alone, 11 send
// everything up to the material, and rows from the twelfth on are zero.
uint32_t TestDrawable::FillInstanceData(const Math::Matrix4x4& world,
                                        Graphics::ShaderProgram& program,
                                        Graphics::InstanceBuffer& buffer)
{
  if (Graphics::ProgramVariable* colour = program.FindVariable("f4_Color"))
    program.SetVariable(*colour, m_Colour);
  // The rows a mesh writes, as far as the count goes: world, its inverse
  // transpose, the material (colour, specular, flags), then padding.
  std::vector<Graphics::InstanceRow> rows;
  // The inverse transpose keeps normals perpendicular to their surfaces when the world matrix
  // scales unevenly.
  const Math::Matrix4x4 normals = Math::MatrixInverseTranspose(world);
  for (const Math::Matrix4x4* matrix : {&world, &normals})
    for (int r = 0; r < 4; ++r)
      rows.push_back({matrix->m[r][0], matrix->m[r][1], matrix->m[r][2], matrix->m[r][3]});
  rows.push_back({m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a});
  rows.push_back(m_Specular);
  rows.push_back(m_Material);
  for (uint32_t row = 0; row < m_Rows; ++row)
    buffer.AddRow(row < rows.size() ? rows[row] : Graphics::InstanceRow{0.0f, 0.0f, 0.0f, 0.0f});
  buffer.EndInstance();
  return m_Rows;
}

void FrameFixture::SetUpTestSuite()
{
  if (!GraphicsEngine::Get().GetDevice())
  {
    ASSERT_TRUE(GraphicsEngine::Get().CreateDevice(nullptr));
  }
}

void FrameFixture::SetUp()
{
  // Each test works on its own copy, so WriteShader can break a shader without touching the source
  // tree.
  fs::copy(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Shaders", m_Root + "/Shaders",
           fs::copy_options::recursive);
  // The folder stays empty, so the box the tests draw does not come from a model file.
  fs::create_directories(m_Root + "/Models");
  // The context is shared by all tests; this drops whatever an earlier one left bound.
  Context().ClearState();

  m_Globals = std::make_unique<Graphics::GlobalShaderVariables>();
  m_Globals->RegisterVariables();
  m_Globals->SetScreenSize(kSize, kSize);
  // 45 degrees is about 0.785 radians, and the aspect ratio is 1 because the frame is square.
  m_Globals->SetPerspective(Math::MatrixPerspectiveFov(45.0f * 0.017453292f, 1.0f, 0.1f, 1000.0f));
  m_Models = std::make_unique<Graphics::ModelManager>();
  m_Models->SetDevice(GraphicsEngine::Get().GetDevice());
  m_Models->LoadModels(m_Root + "/Models/");
  m_BackBuffer.Create(kSize, kSize, Gpu::Format::R8G8B8A8_UNorm, 1);

  Platform::Image white;
  white.Assign(1, 1, {255, 255, 255, 255});
  m_White = Graphics::TextureManager::CreateTexture(white);
  // From here the front face of a box of edge 1 is 2.5 away and spans about 31 of the 64 pixels,
  // leaving the frame's corners empty.
  LookAt(Math::Point3D(0.0f, 0.0f, 3.0f));
}

// The renderer goes first because it was handed references to the shaders and models.
void FrameFixture::TearDown()
{
  m_Renderer.reset();
  m_Shaders.reset();
  m_Models.reset();
  m_BackBuffer.Release();
  Context().ClearState();
}

void FrameFixture::WriteShader(const std::string& relative, const std::string& text)
{
  std::ofstream file(m_Root + "/Shaders/" + relative, std::ios::binary | std::ios::trunc);
  file << text;
}

// A second call keeps the loaded shaders and replaces only the renderer, which is how one test
// compares both lighting paths. The old renderer is gone before the new one publishes its targets.
void FrameFixture::MakeRenderer(bool computeLighting, bool postProcessing)
{
  if (!m_Shaders)
  {
    m_Shaders = std::make_unique<Graphics::ShaderManager>(m_Root + "/", m_Globals.get());
    // What loading prints is kept in m_Printed, for tests to show when a program turns out
    // invalid.
    testing::internal::CaptureStdout();
    m_Shaders->LoadShaders();
    m_Printed = testing::internal::GetCapturedStdout();
  }
  m_Renderer = std::make_unique<Graphics::DeferredRenderer>(*m_Globals);
  m_Renderer->CreateDepthBuffer(kSize, kSize);
  m_Renderer->CreateTargets(kSize, kSize);
  m_Renderer->SetViewports(kSize, kSize, kSize, kSize);
  m_Renderer->PublishTargets();
  m_Renderer->Initialize(*m_Shaders, *m_Models, &m_White, computeLighting, postProcessing);
}

// The eye must not be at the origin or straight above or below it, where the view direction is
// zero or parallel to the up vector. An eye at (0, 0, 3) gives the direction (0, 0, -1).
void FrameFixture::LookAt(const Math::Point3D& eye)
{
  const Math::Matrix4x4 view =
    Math::MatrixLookAt(eye, Math::Point3D(0.0f, 0.0f, 0.0f), Math::Vector3D(0.0f, 1.0f, 0.0f));
  Math::Vector3D direction(-eye.x, -eye.y, -eye.z);
  direction.Normalize();
  m_Globals->SetCamera(view, eye, direction);
  m_Globals->Update(0.0f);
}

void FrameFixture::RenderFrame(const Graphics::FrameLists& lists, Graphics::LightSource* lights)
{
  m_Renderer->Render(lists, lights, m_BackBuffer);
}

Graphics::ShaderProgram* FrameFixture::GeometryProgram()
{
  Graphics::ShaderProgram* program =
    m_Shaders->GetShaderProgram("BaseVertex", "", "", "", "BasePixel");
  program->SetTexture("t_DiffuseTexture", m_White);
  return program;
}

Graphics::ShaderProgram* FrameFixture::ForwardProgram()
{
  Graphics::ShaderProgram* program =
    m_Shaders->GetShaderProgram("BaseVertex", "", "", "", "ForwardPixel");
  program->SetTexture("t_DiffuseTexture", m_White);
  return program;
}

// Reads the top mip of a texture with four bytes per pixel through a staging copy. On failure the
// test is marked failed and the pixels come back zeroed but in full number, so At still indexes
// within them.
std::vector<Rgba> FrameFixture::ReadPixels(const Gpu::Texture2DPtr& texture) const
{
  Gpu::Texture2DDesc desc = texture->GetDesc();
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  // A staging texture cannot be bound to the pipeline, so the flags copied from the source are
  // cleared.
  desc.BindFlags = 0;
  desc.MiscFlags = 0;
  desc.Usage = Gpu::Usage::Staging;
  desc.CPUAccessFlags = Gpu::CpuAccess::Read;
  Gpu::Texture2DPtr staging = Device().CreateTexture2D(desc, nullptr);
  std::vector<Rgba> pixels(size_t(desc.Width) * desc.Height);
  if (!staging)
  {
    ADD_FAILURE() << "no staging texture";
    return pixels;
  }
  Context().CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
  Gpu::MappedSubresource mapped;
  if (!Context().Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
  {
    ADD_FAILURE() << "cannot map the staging texture";
    return pixels;
  }
  // Rows are copied one by one because the driver may pad them: 64 pixels take 256 bytes, but
  // RowPitch can be larger.
  for (uint32_t y = 0; y < desc.Height; ++y)
    std::memcpy(&pixels[size_t(y) * desc.Width],
                static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch, desc.Width * 4);
  Context().Unmap(staging, 0);
  return pixels;
}

void FrameFixture::FillTarget(Graphics::RenderTarget& target, const Rgba& colour)
{
  const float value[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f,
                          colour.a / 255.0f};
  Context().ClearRenderTargetView(target.GetRenderTargetView(), value);
}

// The previous context is read first, by member order, since CreateContext makes the new one
// current when there is none.
FrameFixture::GuiContext::GuiContext()
  : m_Previous(ImGui::GetCurrentContext()), m_Context(ImGui::CreateContext())
{
  ImGui::SetCurrentContext(m_Context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(kSize), static_cast<float>(kSize));
  // Without a file name ImGui neither loads nor saves window settings.
  io.IniFilename = nullptr;
  // NewFrame needs a built font atlas.
  io.Fonts->Build();
}

FrameFixture::GuiContext::~GuiContext()
{
  ImGui::DestroyContext(m_Context);
  ImGui::SetCurrentContext(m_Previous);
}

// Call ImGui::Render first, as the draw data comes from the current context's finished frame.
std::vector<Rgba> FrameFixture::RenderGuiFrame()
{
  FillTarget(m_BackBuffer, {0, 0, 0, 255});
  const Gpu::RenderTargetViewPtr target = m_BackBuffer.GetRenderTargetView();
  Context().OMSetRenderTargets(1, &target, nullptr);
  const Gpu::Viewport viewport = m_BackBuffer.GetViewport();
  Context().RSSetViewports(1, &viewport);
  m_Renderer->RenderGui(ImGui::GetDrawData());
  return ReadBackBuffer();
}
}
