// The render queue: deferred batches by (model, program), the forward list
// farthest first, the particle list, and the program refresh.
#include "SceneTestSupport.h"

#include "graphics/GlobalShaderVariables.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RenderQueue.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureManager.h"
#include "math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <memory>

using Graphics::RenderQueue;

namespace
{
// Puts a description block in front of the shader body. The flags go in unaltered after the entry
// point, which is how a pixel stage gets the Forward flag that SetUp checks for with IsForward.
std::string Stage(const char* type, const char* flags, const char* body)
{
  return std::string("__ShaderDesc\n{ Type ") + type + " EntryPoint main " + flags + " }\n" + body;
}

// Three linked programs: two deferred ones (ids 10 and 20) and a forward one (id 30).
class RenderQueueFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The engine and its device come up before the first shader is created; the start is shared by
    // the whole test program.
    SceneTest::Engine();
    m_Vertex = std::make_unique<Graphics::Shader>(
      Stage("Vertex", "",
            "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n"),
      Graphics::Shader::FromMemory());
    m_Pixel = std::make_unique<Graphics::Shader>(
      Stage("Pixel", "", "float4 main() : SV_Target { return float4(1, 0, 0, 1); }\n"),
      Graphics::Shader::FromMemory());
    m_ForwardPixel = std::make_unique<Graphics::Shader>(
      Stage("Pixel", "Flag Forward", "float4 main() : SV_Target { return float4(0, 1, 0, 1); }\n"),
      Graphics::Shader::FromMemory());
    // The loop runs over the addresses of the members, so each assignment fills the member itself,
    // and comparing addresses picks the id and the pixel stage.
    for (auto* program : {&m_A, &m_B, &m_Forward})
    {
      const uint32_t id = program == &m_A ? 10u : program == &m_B ? 20u : 30u;
      *program = std::make_unique<Graphics::ShaderProgram>(id, &m_Globals);
      Graphics::Shader* pixel = program == &m_Forward ? m_ForwardPixel.get() : m_Pixel.get();
      // A fatal assertion here only leaves SetUp; gtest then skips the test body, so no test runs
      // with a half-built fixture.
      ASSERT_TRUE((*program)->SetShaders(m_Vertex.get(), nullptr, nullptr, nullptr, pixel));
    }
    // The tests rely on this split between forward and deferred. m_B needs no check of its own,
    // since it is linked from the same stages as m_A.
    ASSERT_TRUE(m_Forward->IsForward());
    ASSERT_FALSE(m_A->IsForward());

    m_Record = m_Queue.AddSpace(nullptr);
    m_Record->Tree.m_CellSize = Math::Vector3D(10.0f, 10.0f, 10.0f);
    m_Record->Tree.m_Rows = 4;
    m_Record->Tree.m_Columns = 4;
    m_Record->Tree.Build();
  }

  // Makes a drawable with a program already set and enters it in the tree, where it waits for the
  // next Update. The tree keeps a raw pointer; m_Drawables owns each drawable through a
  // unique_ptr, so the returned reference stays good when the vector grows.
  SceneTest::FakeDrawable& Add(unsigned id, uint32_t model, Graphics::ShaderProgram* program,
                               const Math::Point3D& at)
  {
    m_Drawables.push_back(std::make_unique<SceneTest::FakeDrawable>(id, model));
    SceneTest::FakeDrawable& drawable = *m_Drawables.back();
    drawable.selection.Program = program;
    // Cleared so that the refresh has nothing to do; a test that wants a refresh sets it again
    // after Add.
    drawable.selection.Changed = false;
    drawable.slot =
      m_Record->Tree.Insert(at, Math::Vector3D(1.0f, 1.0f, 1.0f), Math::Quaternion(), &drawable);
    return drawable;
  }

  void Collect(const Math::Point3D& camera = Math::Point3D())
  {
    // Insert only queues an entry. Without this Update, newly added drawables would be in no node
    // and the collection would miss them.
    m_Record->Tree.Update();
    m_Queue.Collect(
      Math::MatrixOrthographicOffCenter(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f),
      camera);
  }

  Graphics::GlobalShaderVariables m_Globals;
  std::unique_ptr<Graphics::Shader> m_Vertex, m_Pixel, m_ForwardPixel;
  std::unique_ptr<Graphics::ShaderProgram> m_A, m_B, m_Forward;
  std::vector<std::unique_ptr<SceneTest::FakeDrawable>> m_Drawables;
  // Declared after the drawables, programs and globals, so it is destroyed before them and its
  // trees never outlive the drawables they point to.
  RenderQueue m_Queue;
  // Borrowed from m_Queue, which hands it out in SetUp; not to be deleted here.
  Graphics::SpaceRenderData* m_Record = nullptr;
};
}

TEST_F(RenderQueueFixture, BatchesComeOutByModelThenProgramAndEmptyOnesAreDropped)
{
  Add(1, 2, m_A.get(), {5.0f, 0.0f, 5.0f});
  Add(2, 1, m_B.get(), {15.0f, 0.0f, 5.0f});
  Add(3, 1, m_A.get(), {25.0f, 0.0f, 5.0f});
  SceneTest::FakeDrawable& billboard = Add(4, 0, m_B.get(), {35.0f, 0.0f, 5.0f});
  Add(5, 1, m_A.get(), {5.0f, 0.0f, 35.0f});
  Collect();

  std::vector<RenderQueue::BatchKey> keys;
  for (const auto& entry : m_Queue.GetBatches())
  {
    keys.push_back(entry.first);
    EXPECT_EQ(entry.second.ModelId, entry.first.first);
  }
  // Five drawables give four batches, because ids 3 and 5 share model 1 and program 10. They were
  // added out of key order, so the sorting is the queue's work.
  const std::vector<RenderQueue::BatchKey> expected = {{0, 20}, {1, 10}, {1, 20}, {2, 10}};
  EXPECT_EQ(keys, expected);
  const auto& shared = m_Queue.GetBatches().at({1, 10}).Instances;
  // In the tree's order: the node of rows 2-3 (child 1) before the node of
  // columns 2-3 (child 2).
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0].Component->GetDrawableOwner()->GetId(), 5u);
  EXPECT_EQ(shared[1].Component->GetDrawableOwner()->GetId(), 3u);
  // The translation sits in the fourth row of the matrix, so this is the x at which id 3 was
  // added.
  EXPECT_FLOAT_EQ(shared[1].World.m[3][0], 25.0f);

  // The billboard leaves the view: its batch is gone after the next Collect.
  m_Record->Tree.SetVisible(billboard.slot, false);
  Collect();
  EXPECT_EQ(m_Queue.GetBatches().count({0, 20}), 0u);
  EXPECT_EQ(m_Queue.GetBatches().size(), 3u);
  EXPECT_TRUE(m_Queue.GetForwardList().empty());
}

TEST_F(RenderQueueFixture, InstancesOfAModelStandTogetherByTextureInFirstSeenOrder)
{
  Graphics::Texture red, blue;
  // Collected in the order of the ids (one tree node).
  const struct
  {
    unsigned id;
    uint32_t model;
    const Graphics::Texture* texture;
  } drawables[] = {{1, 1, &red},  {2, 1, &blue}, {3, 1, nullptr}, {4, 1, &red},
                   {5, 1, &blue}, {6, 0, &blue}, {7, 0, &red}};
  // All stand at one point and so share a leaf, which makes the collection order the order of
  // adding. The texture is set after the insert but before Collect reads it.
  for (const auto& entry : drawables)
    Add(entry.id, entry.model, m_A.get(), {5.0f, 0.0f, 5.0f}).texture = entry.texture;
  Collect();

  const auto idsAndTextures = [this](uint32_t model) {
    std::vector<std::pair<unsigned, const Graphics::Texture*>> found;
    for (const RenderQueue::Instance& instance : m_Queue.GetBatches().at({model, 10}).Instances)
      found.emplace_back(instance.Component->GetDrawableOwner()->GetId(), instance.InstanceTexture);
    return found;
  };
  using Found = std::vector<std::pair<unsigned, const Graphics::Texture*>>;
  // Textures are first seen as red (1), blue (2), none (3). Id 4 then joins 1 and id 5 joins 2,
  // giving 1, 4, 2, 5, 3.
  EXPECT_EQ(idsAndTextures(1), (Found{{1, &red}, {4, &red}, {2, &blue}, {5, &blue}, {3, nullptr}}));
  // For model 0 the instance records no texture, although both drawables have one.
  EXPECT_EQ(idsAndTextures(0), (Found{{6, nullptr}, {7, nullptr}}))
    << "drawables drawn alone keep their order; their texture splits nothing";
}

TEST_F(RenderQueueFixture, TheForwardListIsFarthestFirstAndKeepsTiesInCollectionOrder)
{
  Add(1, 1, m_Forward.get(), {5.0f, 0.0f, 5.0f});  // distance 5
  Add(2, 1, m_Forward.get(), {35.0f, 0.0f, 5.0f}); // 35
  Add(3, 1, m_Forward.get(), {15.0f, 0.0f, 5.0f}); // 15
  Add(4, 1, m_Forward.get(), {5.0f, 0.0f, 35.0f}); // 35, collected after 2
  Add(5, 1, m_A.get(), {25.0f, 0.0f, 25.0f});
  // From this camera the squared distances of ids 1 to 4 are 25, 1225, 225 and 925, hence the
  // order 2, 4, 3, 1.
  Collect(Math::Point3D(0.0f, 0.0f, 5.0f));

  std::vector<unsigned> order;
  for (const RenderQueue::ForwardRecord& record : m_Queue.GetForwardList())
  {
    order.push_back(record.Component->GetDrawableOwner()->GetId());
    EXPECT_EQ(record.ProgramId, 30u);
  }
  EXPECT_EQ(order, (std::vector<unsigned>{2, 4, 3, 1}));
  EXPECT_FLOAT_EQ(m_Queue.GetForwardList().back().DistanceSquared, 25.0f);
  // Forward drawables never enter a batch.
  ASSERT_EQ(m_Queue.GetBatches().size(), 1u);
  EXPECT_EQ(m_Queue.GetBatches().begin()->first, RenderQueue::BatchKey(1, 10));
}

TEST_F(RenderQueueFixture, ParticlesOfEverySpaceAndOnlyVisibleRecordsAreCollected)
{
  // This space has no drawables, and its particle system must be collected all the same.
  Graphics::SpaceRenderData* empty = m_Queue.AddSpace(nullptr);
  empty->ParticleSystems.push_back(std::make_unique<ParticleSystem>());
  Graphics::SpaceRenderData* hidden = m_Queue.AddSpace(nullptr);
  hidden->ParticleSystems.push_back(std::make_unique<ParticleSystem>());
  hidden->Visible = false;
  Add(1, 1, m_A.get(), {5.0f, 0.0f, 5.0f});
  Collect();
  ASSERT_EQ(m_Queue.GetParticles().size(), 1u);
  EXPECT_EQ(m_Queue.GetParticles()[0], empty->ParticleSystems[0].get());

  // A record that goes away takes its systems out of the collection.
  m_Queue.RemoveSpace(empty);
  // No Collect runs in between: RemoveSpace itself has to drop the pointers, or the list would
  // still name systems of a removed record.
  EXPECT_TRUE(m_Queue.GetParticles().empty());
}

TEST_F(RenderQueueFixture, TheRefreshFillsOnlyAMissingProgram)
{
  int resolved = 0;
  // Any selection not naming Forward resolves to m_B, so a wrongly refreshed drawable would show
  // up under program 20 instead of 10. The lambda refers to a local of this test, so the queue
  // must not call it after the test body ends.
  m_Queue.SetProgramResolver([&](const Graphics::ShaderSelection& selection) {
    ++resolved;
    return selection.Pixel == "Forward" ? m_Forward.get() : m_B.get();
  });
  SceneTest::FakeDrawable& missing = Add(1, 1, nullptr, {5.0f, 0.0f, 5.0f});
  missing.selection.Changed = true;
  missing.selection.Pixel = "Forward";
  // Changed names but a program already set: collected with the old program.
  SceneTest::FakeDrawable& waiting = Add(2, 1, m_A.get(), {15.0f, 0.0f, 5.0f});
  waiting.selection.Changed = true;
  Collect();

  // Two drawables are marked as changed, but only the one without a program reaches the resolver.
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(missing.selection.Program, m_Forward.get());
  EXPECT_EQ(missing.selection.ChangeCount, 1u);
  EXPECT_FALSE(missing.selection.Changed);
  EXPECT_EQ(m_Queue.GetForwardList().size(), 1u);
  EXPECT_EQ(waiting.selection.Program, m_A.get());
  // The mark stays set, so the pending change is not lost by being collected with the old program.
  EXPECT_TRUE(waiting.selection.Changed);
  EXPECT_EQ(m_Queue.GetBatches().count({1, 10}), 1u);
}
