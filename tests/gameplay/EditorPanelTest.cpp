// The editor panels of the emitter, the effectors and the biome components
// in a GUI frame without a renderer: untouched they report no change (with
// every optional row shown), and the biome panels' "Add new Biome" adds an
// entry of the new name once.
#include "gameplay/BiomeColor.h"
#include "gameplay/BiomeObject.h"
#include "gameplay/EffectorLockRelative.h"
#include "gameplay/EffectorShrinkOut.h"
#include "gameplay/EffectorTwirl.h"
#include "gameplay/EffectorVortex.h"
#include "gameplay/ObjectEmitter.h"
#include "support/GuiContext.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using TestSupport::GuiContext;

// One frame of the panel; `last` gets the centre of the panel's last item.
bool Frame(Component& component, ImVec2* last = nullptr)
{
  return GuiContext::WindowFrame("Panel", ImGuiWindowFlags_NoTitleBar, [&] {
    const bool changed = component.DisplayToEditor();
    if (last)
    {
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      *last = ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
    }
    return changed;
  });
}
}

TEST(EditorPanels, UntouchedPanelsReportNoChange)
{
  GuiContext gui;
  std::vector<std::unique_ptr<Component>> panels;
  for (EmitterZone zone : {EmitterZone::Point, EmitterZone::Sphere, EmitterZone::Line,
                           EmitterZone::Box, EmitterZone::Flat_Circle})
  {
    auto emitter = std::make_unique<ObjectEmitter>();
    emitter->m_zZone = zone;
    emitter->m_eFinite = true;
    emitter->m_OverrideMeshColor = true;
    emitter->m_pArchetypes = {{"A", 1.0f}, {"B", 2.0f}};
    panels.push_back(std::move(emitter));
  }
  panels.push_back(std::make_unique<EffectorLockRelative>());
  panels.push_back(std::make_unique<EffectorTwirl>());
  panels.push_back(std::make_unique<EffectorVortex>());
  panels.push_back(std::make_unique<EffectorShrinkOut>());
  auto colors = std::make_unique<BiomeColor>();
  BiomeColorInfo colorInfo("Cave");
  colorInfo.m_UseMesh = colorInfo.m_UseLight = true;
  // Lists of different lengths (as a file may give) show only the pairs.
  colorInfo.m_MeshColors = {Math::Color(), Math::Color()};
  colorInfo.m_MeshWeights = {1.0f};
  colorInfo.m_LightWeights = {1.0f, 2.0f};
  colors->m_BiomeColorInfos = {colorInfo, BiomeColorInfo("Ice")};
  panels.push_back(std::move(colors));
  auto objects = std::make_unique<BiomeObject>();
  BiomeObjectInfo objectInfo("Cave");
  objectInfo.m_Archetypes = {"Crate", "Nothing"};
  objectInfo.m_ArchetypeWeights = {1.0f};
  objects->m_BiomeObjectInfos = {objectInfo};
  panels.push_back(std::move(objects));

  for (auto& panel : panels)
    for (int frame = 0; frame < 3; ++frame)
      EXPECT_FALSE(Frame(*panel)) << panel->GetTypeName();
}

// "Add new Biome" with the (empty) new name adds an entry of that name once;
// pressing it again with a name an entry has adds nothing.
TEST(EditorPanels, AddNewBiomeAddsANameOnce)
{
  GuiContext gui;
  BiomeColor colors;
  BiomeObject objects;
  for (Component* component : {static_cast<Component*>(&colors), static_cast<Component*>(&objects)})
  {
    SCOPED_TRACE(component->GetTypeName());
    ImVec2 button;
    EXPECT_FALSE(Frame(*component, &button));
    EXPECT_TRUE(GuiContext::Click(button, [&] { return Frame(*component, &button); }));
    EXPECT_FALSE(GuiContext::Click(button, [&] { return Frame(*component, &button); }));
  }
  ASSERT_EQ(colors.m_BiomeColorInfos.size(), 1u);
  EXPECT_EQ(colors.m_BiomeColorInfos[0].m_Name, "");
  ASSERT_EQ(objects.m_BiomeObjectInfos.size(), 1u);
  EXPECT_EQ(objects.m_BiomeObjectInfos[0].m_Name, "");
}
