#pragma once
// Shared helpers of the shader-program tests: the engine's device (made once
// per test program), a temporary data folder with shader and texture files,
// and capture of the reports the code under test prints.
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Shader.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ProgramTest
{
// Standard output and the log's echo of reports while it lives.
class OutputCapture
{
public:
  OutputCapture();
  ~OutputCapture();
  std::string Take();

private:
  bool m_Taken = false;
};

class DataFolder : public ::testing::Test
{
protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Writes a file below the data folder, making its folders.
  void Write(const std::string& relative, const std::string& text);
  std::string Path(const std::string& relative) const { return m_Folder / relative; }
  // A shader manager on this folder, its shaders loaded; what the compiler
  // printed goes to `printed` when given.
  Graphics::ShaderManager& Load(std::string* printed = nullptr);

  static Platform::Gpu::Device& Device() { return *Graphics::GraphicsEngine::Get().GetDevice(); }
  static Platform::Gpu::DeviceContext& Context()
  {
    return *Graphics::GraphicsEngine::Get().GetDeviceContext();
  }

  const TestSupport::TemporaryFolder m_Folder{"eh-programs"};
  const std::string m_Root{m_Folder.Path()};
  Graphics::GlobalShaderVariables m_Globals;
  std::unique_ptr<Graphics::ShaderManager> m_Manager;
};

// Stage sources: a description block, then the body.
std::string VertexSource(const std::string& body, const std::string& entry = "main");
std::string PixelSource(const std::string& body, const std::string& entry = "main");
std::string ComputeSource(const std::string& body, const std::string& entry = "main");

// The float a stage holds for a variable in its CPU copy.
float StageFloat(const Graphics::Shader& stage, const std::string& name, size_t component = 0);
}
