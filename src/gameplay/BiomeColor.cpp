/*
 * Picks colours for an object's mesh and light from the entry of the current biome, and provides
 * the editor panel and registration for those entries. Initialize finds the entry by biome name,
 * draws from its weighted lists and writes the result into the components it finds on the owner.
 * The panel edits the same lists, where a colour and its weight are paired by index, so both have
 * to be changed together.
 */
#include "gameplay/BiomeColor.h"

#include "components/Light.h"
#include "components/Mesh.h"
#include "engine/GameObject.h"
#include "gameplay/BiomeDraw.h"
#include "gameplay/BiomePanel.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

namespace
{
// A light's specular colour is its diffuse colour less this (clamped).
const Math::Color kSpecularDarkening(0.5f, 0.5f, 0.5f, 1.0f);

void ColorLight(Light& light, const Math::Color& color)
{
  light.SetDiffuse(color);
  // Diffuse (0.8, 0.7, 0.6) gives specular (0.3, 0.2, 0.1); channels at or below 0.5 end at 0.
  light.SetSpecular(color - kSpecularDarkening);
}

// The rows of one colour list: a colour, its weight and "Remove" per pair,
// then "Add".  Only elements that exist are shown.
bool EditColorList(const char* title, std::vector<Math::Color>& colors, std::vector<float>& weights)
{
  bool changed = false;
  // The mesh and light lists use the same labels, so the title keeps their widgets apart.
  ImGui::PushID(title);
  ImGui::Text("%s", title);
  std::size_t i = 0;
  while (i < colors.size())
  {
    ImGui::PushID(static_cast<int>(i));
    ImGui::Separator();
    changed |= ImGui::ColorEdit4("Color", colors[i].Data());
    // The weight list may be shorter than the colour list; a colour without a weight gets no
    // weight field.
    if (i < weights.size())
      changed |= ImGui::InputFloat("Weight", &weights[i]);
    bool removed = false;
    if (ImGui::Button("Remove"))
    {
      // Colour and weight leave together, otherwise each later weight would belong to the wrong
      // colour.
      colors.erase(colors.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < weights.size())
        weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(i));
      removed = changed = true;
    }
    // Reached after a removal too, so each PushID of a row has its PopID.
    ImGui::PopID();
    // After a removal the next colour has moved into slot i. Removing index 1 of 3 leaves the old
    // index 2 at 1, and advancing would skip its row this frame.
    if (!removed)
      ++i;
  }
  if (ImGui::Button("Add"))
  {
    colors.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    // A new colour starts as opaque black with weight 1.
    weights.push_back(1.0f);
    changed = true;
  }
  ImGui::Separator();
  ImGui::PopID();
  return changed;
}

bool EditColorEntry(BiomeColorInfo& info)
{
  bool changed = ImGui::Checkbox("Use Mesh", &info.m_UseMesh);
  ImGui::SameLine();
  changed |= ImGui::Checkbox("Use Light", &info.m_UseLight);
  ImGui::SameLine();
  changed |= ImGui::Checkbox("Use Same", &info.m_UseSameColor);
  // Refers to the item submitted last, the "Use Same" checkbox, so nothing may be drawn in
  // between.
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("When this is selected, the mesh colors are used to select");
  if (info.m_UseMesh || info.m_UseSameColor)
  {
    changed |= EditColorList("Mesh Diffuse", info.m_MeshColors, info.m_MeshWeights);
    ImGui::Separator();
  }
  // With "Use Same" on, the light list has no effect, so it is hidden; its contents are kept.
  if (info.m_UseLight && !info.m_UseSameColor)
  {
    changed |= EditColorList("Light Diffuse", info.m_LightColors, info.m_LightWeights);
    ImGui::Separator();
  }
  return changed;
}
}

// ---- BiomeColorInfo ---------------------------------------------------------

const Meta::Data* BiomeColorInfo::GetType() const
{
  return &Meta::TypeOf<BiomeColorInfo>();
}

bool BiomeColorInfo::operator==(const BiomeColorInfo& other) const
{
  // List order counts: the same colours in another order make the entries unequal.
  return m_UseMesh == other.m_UseMesh && m_UseLight == other.m_UseLight &&
         m_UseSameColor == other.m_UseSameColor && m_Name == other.m_Name &&
         m_MeshColors == other.m_MeshColors && m_LightColors == other.m_LightColors &&
         m_MeshWeights == other.m_MeshWeights && m_LightWeights == other.m_LightWeights;
}

// ---- BiomeColor ---------------------------------------------------------------

Math::Color BiomeColor::DrawColor(const std::vector<Math::Color>& colors,
                                  const std::vector<float>& weights)
{
  // Must come before the draw, which needs at least one item: index 0 of an empty list does not
  // exist.
  if (colors.empty())
    return Math::Color(0.0f, 0.0f, 0.0f, 1.0f);
  // Weights 1 and 3 make a draw from 0 to 4. With three colours and two weights only the first two
  // can come up, and with no weights the first colour is taken.
  return colors[Biomes::DrawWeightedIndex(weights, colors.size())];
}

void BiomeColor::Initialize()
{
  GameObject* owner = GetOwner();
  if (!owner)
    return;
  // The pointer leads into m_BiomeColorInfos, so the list must not change while it is in use. If
  // two entries share a name, the first wins.
  const BiomeColorInfo* info =
    Biomes::FindEntry(m_BiomeColorInfos, RoomManager::Get().GetCurrentBiomeName());
  if (!info)
    return;
  Mesh* mesh = owner->GetComponent<Mesh>();
  Light* light = owner->GetComponent<Light>();
  if (info->m_UseMesh)
  {
    // Drawn before looking at which components exist, so the number of random draws depends on the
    // entry and not on the object.
    const Math::Color color = DrawColor(info->m_MeshColors, info->m_MeshWeights);
    // One draw serves both components. The shared colour is applied only inside the mesh branch,
    // so it needs m_UseMesh as well.
    if (info->m_UseSameColor && light)
      ColorLight(*light, color);
    if (mesh)
      mesh->GetMaterial().Diffuse = color;
  }
  if (!info->m_UseLight || info->m_UseSameColor)
    return;
  // A second, independent draw: mesh and light need not get matching list positions.
  const Math::Color color = DrawColor(info->m_LightColors, info->m_LightWeights);
  if (light)
    ColorLight(*light, color);
}

std::unique_ptr<Component> BiomeColor::Clone() const
{
  return std::make_unique<BiomeColor>(*this);
}

const Meta::Data* BiomeColor::GetType() const
{
  return &Meta::TypeOf<BiomeColor>();
}

bool BiomeColor::DisplayToEditor()
{
  // One name field for every BiomeColor panel, kept from frame to frame.
  static std::string newName;
  // Existing entries come first and the add field after them; both calls run each time, whatever
  // the first returns.
  bool changed = Biomes::EditEntries(m_BiomeColorInfos, "BiomeColorInfoTab", &EditColorEntry);
  changed |= Biomes::AddEntry(m_BiomeColorInfos, newName, true);
  return changed;
}

// ---- registration ----------------------------------------------------------------

template <>
void Meta::Register<BiomeColorInfo>(Meta::Data& record)
{
  Meta::Registrar<BiomeColorInfo> r(record, "BiomeColorInfo");
  r.ValueHandler();
  r.Description("The colours of one biome for a BiomeColor component.");
  r.AddMember("m_UseMesh", &BiomeColorInfo::m_UseMesh).SetExpose().SetSerialize();
  r.AddMember("m_UseLight", &BiomeColorInfo::m_UseLight).SetExpose().SetSerialize();
  r.AddMember("m_UseSameColor", &BiomeColorInfo::m_UseSameColor).SetExpose().SetSerialize();
  r.AddMember("m_Name", &BiomeColorInfo::m_Name).SetExpose().SetSerialize();
  // The four lists are serialized but not exposed, unlike the flags and the name above.
  r.AddMember("m_MeshColors", &BiomeColorInfo::m_MeshColors).SetSerialize();
  r.AddMember("m_LightColors", &BiomeColorInfo::m_LightColors).SetSerialize();
  r.AddMember("m_MeshWeights", &BiomeColorInfo::m_MeshWeights).SetSerialize();
  r.AddMember("m_LightWeights", &BiomeColorInfo::m_LightWeights).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<BiomeColor>(Meta::Data& record)
{
  Meta::Registrar<BiomeColor> r(record, "BiomeColor");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("Colours its object's mesh and light by the current biome.");
  r.Parent<Component>();
  r.AddMember("m_BiomeColorInfos", &BiomeColor::m_BiomeColorInfos).SetSerialize();
  Component::RegisterComponentType<BiomeColor>("BiomeColor", &record);
  // Added to GameObject's record, so the component can be reached as a property of its object.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, BiomeColor*>::Create(
      "BiomeColor", &GameObject::GetComponent<BiomeColor>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
