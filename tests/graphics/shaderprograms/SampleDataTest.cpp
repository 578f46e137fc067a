// The sample data folder's shaders and textures: every stage compiles, the
// renderer's programs link, and the standard globals reach them.
#include "ProgramTestSupport.h"

#include "graphics/TextureManager.h"

namespace
{
using namespace ProgramTest;

const std::string kSampleData = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";

TEST_F(DataFolder, EverySampleStageCompilesAndTheRenderersProgramsLink)
{
  // The globals are registered before any program is built, so that the base program has something
  // to link to when its links are counted below.
  m_Globals.RegisterVariables();
  // The manager is made by hand because Load() reads the test's own folder, not the sample data.
  m_Manager = std::make_unique<Graphics::ShaderManager>(kSampleData, &m_Globals);
  OutputCapture capture;
  m_Manager->LoadShaders();
  const std::string printed = capture.Take();
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(m_Manager->GetUnfiledShaders().empty());
  for (uint32_t stage = 0; stage < Graphics::ShaderManager::kStageCount; ++stage)
    for (const auto& shader : m_Manager->GetStageList(stage))
      EXPECT_TRUE(shader->IsValid()) << shader->GetPath();

  // The empty names leave the three middle stages out, so the program consists of a vertex and a
  // pixel stage.
  Graphics::ShaderProgram* base =
    m_Manager->GetShaderProgram("BaseVertex", "", "", "", "BasePixel");
  ASSERT_TRUE(base->IsValid());
  EXPECT_TRUE(base->IsInstanced());
  EXPECT_FALSE(base->IsForward());
  EXPECT_NE(base->GetInputLayout(), nullptr);
  EXPECT_NE(base->FindVariable("m_ViewPerspective"), nullptr);
  EXPECT_GE(base->GetGlobalVariableLinkCount(), 1u);

  const std::pair<const char*, const char*> computeStages[] = {
    {"LightCompute", "f_Time"}, {"EmitParticle", "i_NewParticleCount"}};
  for (const auto& stage : computeStages)
  {
    Graphics::ShaderProgram* compute = m_Manager->GetComputeProgram(stage.first);
    EXPECT_TRUE(compute->IsValid()) << stage.first;
    EXPECT_NE(compute->FindVariable(stage.second), nullptr) << stage.first;
  }
  // A missing view would leave the lighting stage without one of its inputs, and count() reports
  // that without adding an entry to the table.
  for (const char* view : {"sb_lights", "rt_Depth", "rt_Normal", "rt_Diffuse"})
    EXPECT_EQ(m_Manager->GetComputeProgram("LightCompute")->GetResources().count(view), 1u) << view;
}

TEST_F(DataFolder, TheSampleMissingTextureLoads)
{
  Graphics::TextureManager textures;
  // The capture starts before the texture manager is initialised, so that a complaint about any
  // sample texture fails the test.
  OutputCapture capture;
  textures.InitTextureManager(kSampleData);
  EXPECT_EQ(capture.Take(), "");
  EXPECT_NE(textures.GetTexture("anything")->View, nullptr);
}
}
