// The graphics engine loads the models of the data folder once its device
// exists, with their GPU buffers, and binds them on its own context.
#include "ModelTestSupport.h"

#include "core/Files.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ModelManager.h"
#include "input/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(EngineModels, InitializeLoadsTheDataFoldersModelsOntoTheDevice)
{
  TestSupport::TemporaryFolder data{"eh-models"};
  std::filesystem::create_directories(data.Slash() + "Models");
  std::filesystem::copy_file(ModelTest::FixturePath("skinned.vbm"),
                             data.Slash() + "Models/Walker.VBM");
  const std::string previous = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(data.Slash());

  ::Window& window = ::Window::Get();
  if (!window.IsInitialized())
    window.Initialize();
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  engine.SetFullscreenFlag(false);
  engine.Initialize();
  Util::File::SetDataDirectory(previous);
  ASSERT_TRUE(engine.IsInitialized());

  Graphics::ModelManager& models = engine.GetModelManager();
  Graphics::Model* walker = models.GetModel("walker");
  ASSERT_NE(walker, models.GetDefaultModel());
  EXPECT_EQ(walker->GetId(), 5u);
  EXPECT_TRUE(walker->GetVertexBuffer());
  EXPECT_TRUE(models.GetModel("FullScreenQuad")->GetIndexBuffer());
  // Bind on the engine's immediate context gives the index count to draw.
  EXPECT_EQ(walker->Bind(), 3u);
}
