/*
 * Holds the shader stage names of a graphics component and lets code, the editor panel and
 * reflection change them. Changes from all three go through the setters into SetStage, which
 * stores a differing name and raises the Changed mark in m_Selection. That mark is only ever
 * raised here; clearing it is left to whoever resolves the program through GetSelection.
 */
#include "components/ShaderComponent.h"

#include "reflection/Registrar.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

ShaderComponent::ShaderComponent()
{
  // Only these two stages get a default name; geometry, hull and domain are not set here.
  m_Selection.Vertex = "BaseVertex";
  m_Selection.Pixel = "BasePixel";
}

const Meta::Data* ShaderComponent::GetType() const
{
  return &Meta::TypeOf<ShaderComponent>();
}

// `stage` refers to one of m_Selection's own strings. The early return keeps a repeated
// assignment, such as "BasePixel" over "BasePixel", from raising the mark and causing a needless
// resolution.
void ShaderComponent::SetStage(std::string& stage, const std::string& name)
{
  if (stage == name)
    return;
  stage = name;
  m_Selection.Changed = true;
}

bool ShaderComponent::operator==(const ShaderComponent& other) const
{
  const Graphics::ShaderSelection& a = m_Selection;
  const Graphics::ShaderSelection& b = other.m_Selection;
  // Program is compared by address, so two components with the same five names still differ while
  // only one of them has been resolved.
  return a.Program == b.Program && a.Vertex == b.Vertex && a.Geometry == b.Geometry &&
         a.Hull == b.Hull && a.Domain == b.Domain && a.Pixel == b.Pixel && a.Changed == b.Changed;
}

bool ShaderComponent::DisplayToEditor()
{
  if (!ImGui::CollapsingHeader("Shader"))
    return false;
  // The pushed ID keeps labels such as "Vertex" apart from equal labels elsewhere in the window.
  // It must be matched by the TreePop below, which is why the collapsed case returns before it.
  ImGui::TreePush("ShaderID");
  bool changed = false;
  struct Stage
  {
    const char* label;
    const std::string& (ShaderComponent::*get)() const;
    void (ShaderComponent::*set)(const std::string&);
  };
  static const Stage kStages[] = {
    {"Vertex", &ShaderComponent::GetVertex, &ShaderComponent::SetVertex},
    {"Geometry", &ShaderComponent::GetGeometry, &ShaderComponent::SetGeometry},
    {"Hull", &ShaderComponent::GetHull, &ShaderComponent::SetHull},
    {"Domain", &ShaderComponent::GetDomain, &ShaderComponent::SetDomain},
    {"Pixel", &ShaderComponent::GetPixel, &ShaderComponent::SetPixel},
  };
  for (const Stage& stage : kStages)
  {
    // The getter returns a const reference, so a copy is edited and handed to the setter, which is
    // what raises the Changed mark.
    std::string name = (this->*stage.get)();
    if (Meta::Widgets::EditString(stage.label, name))
    {
      (this->*stage.set)(name);
      changed = true;
    }
  }
  ImGui::TreePop();
  ImGui::Separator();
  return changed;
}

template <>
void Meta::Register<ShaderComponent>(Meta::Data& record)
{
  Meta::Registrar<ShaderComponent> r(record, "ShaderComponent");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("The shader stages an object is drawn with");
  r.Constructor<>();
  using Stage = Meta::Property_class<ShaderComponent, const std::string&, const std::string&>;
  // Each stage is registered with its setter rather than as a plain member, so a write through
  // reflection raises the mark too.
  r.AddProperty(Stage::Create("Vertex", &ShaderComponent::GetVertex, &ShaderComponent::SetVertex))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Stage::Create("Geometry", &ShaderComponent::GetGeometry, &ShaderComponent::SetGeometry))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Stage::Create("Hull", &ShaderComponent::GetHull, &ShaderComponent::SetHull))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Stage::Create("Domain", &ShaderComponent::GetDomain, &ShaderComponent::SetDomain))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Stage::Create("Pixel", &ShaderComponent::GetPixel, &ShaderComponent::SetPixel))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
