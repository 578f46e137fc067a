/*
 * Builds shader folders for the tests, loads them through a real shader manager and reads back
 * what the stages hold. A test writes its files first, wrapped by the source helpers in a stage
 * description, and then calls Load, which compiles them and can return the log text. The graphics
 * device is shared between tests, while the context state is cleared before each one.
 */
#include "ProgramTestSupport.h"

#include "core/GameLog.h"
#include "support/EngineHelpers.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ProgramTest
{
namespace fs = std::filesystem;

OutputCapture::OutputCapture()
{
  // Done before the capture starts, so nothing this call prints can end up in the captured text.
  GameLog::Get().Open("");
  testing::internal::CaptureStdout();
}

OutputCapture::~OutputCapture()
{
  // GoogleTest allows one capture of standard output at a time, so one that was not taken must be
  // ended here or the next would abort.
  if (!m_Taken)
    testing::internal::GetCapturedStdout();
}

std::string OutputCapture::Take()
{
  m_Taken = true;
  return testing::internal::GetCapturedStdout();
}

void DataFolder::SetUpTestSuite()
{
  if (!Graphics::GraphicsEngine::Get().GetDevice())
  {
    ASSERT_TRUE(Graphics::GraphicsEngine::Get().CreateDevice(nullptr));
  }
}

void DataFolder::SetUp()
{
  fs::create_directories(m_Root + "/Shaders");
  Context().ClearState();
}

void DataFolder::TearDown()
{
  m_Manager.reset();
}

void DataFolder::Write(const std::string& relative, const std::string& text)
{
  m_Folder.Write(relative, text);
}

Graphics::ShaderManager& DataFolder::Load(std::string* printed)
{
  // A second Load destroys the earlier manager, and references obtained from it must not be used
  // afterwards.
  m_Manager = std::make_unique<Graphics::ShaderManager>(m_Root + "/", &m_Globals);
  // Failing stages are logged; every report whole, repeats too.
  const TestSupport::ReportSitesKeptOpen everyReport;
  const std::string text = TestSupport::CaptureLog([this] { m_Manager->LoadShaders(); });
  if (printed)
    *printed = text;
  return *m_Manager;
}

namespace
{
std::string Source(const char* type, const std::string& body, const std::string& entry)
{
  return std::string("__ShaderDesc\n{ Type ") + type + " EntryPoint " + entry + " }\n" + body;
}
}

std::string VertexSource(const std::string& body, const std::string& entry)
{
  return Source("Vertex", body, entry);
}

std::string PixelSource(const std::string& body, const std::string& entry)
{
  return Source("Pixel", body, entry);
}

std::string ComputeSource(const std::string& body, const std::string& entry)
{
  return Source("Compute", body, entry);
}

float StageFloat(const Graphics::Shader& stage, const std::string& name, size_t component)
{
  const auto found = stage.m_Variables.find(name);
  if (found == stage.m_Variables.end())
  {
    ADD_FAILURE() << "no variable " << name << " in " << stage.GetName();
    return 0.0f;
  }
  const Graphics::ConstantBufferData& buffer = stage.m_ConstantBuffers[found->second.BufferIndex];
  float value = 0.0f;
  // Components are four bytes apart: component 1 of a float2 at offset 16 is read from byte 20.
  std::memcpy(&value, buffer.Data.data() + found->second.StartOffset + component * 4, 4);
  return value;
}
}
