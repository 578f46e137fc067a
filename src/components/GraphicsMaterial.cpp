/*
 * Holds the surface values of a drawn object, packs them into rows of four floats for the shaders,
 * and offers them for editing and serialisation. SetDiffuseTexture keeps the texture flag in step
 * with the name, and PackRows writes that flag as integer bits into a float slot, from which
 * GetHasTextureBits reads it back.
 */
#include "components/GraphicsMaterial.h"

#include "reflection/Registrar.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <cstring>

uint32_t MaterialRows::GetHasTextureBits() const
{
  uint32_t bits = 0;
  // Copies the bits rather than converting the value: an integer 1 seen as a float is a tiny
  // denormal number, and a cast would turn it into 0.
  std::memcpy(&bits, &Rows[2][2], sizeof(bits));
  return bits;
}

const Meta::Data* GraphicsMaterial::GetType() const
{
  return &Meta::TypeOf<GraphicsMaterial>();
}

void GraphicsMaterial::SetDiffuseTexture(const std::string& name)
{
  DiffuseTexture = name;
  m_HasTexture = !name.empty();
}

// Fills the caller's rows and returns the same object. Row 0 is the diffuse colour, row 1 the
// specular colour, row 2 ambient, emissive, texture flag and glow. The specular power takes the
// fourth slot of row 1, so the specular colour's alpha is not passed on.
MaterialRows& GraphicsMaterial::PackRows(MaterialRows& rows) const
{
  const float diffuse[4] = {Diffuse.r, Diffuse.g, Diffuse.b, Diffuse.a};
  const float specular[4] = {Specular.r, Specular.g, Specular.b, SpecularPower};
  std::memcpy(rows.Rows[0], diffuse, sizeof(diffuse));
  std::memcpy(rows.Rows[1], specular, sizeof(specular));
  rows.Rows[2][0] = Ambient;
  rows.Rows[2][1] = Emissive;
  // The shaders read the flag as an integer: its bits go in unchanged.
  const uint32_t hasTexture = m_HasTexture ? 1u : 0u;
  std::memcpy(&rows.Rows[2][2], &hasTexture, sizeof(hasTexture));
  rows.Rows[2][3] = Glow;
  return rows;
}

bool GraphicsMaterial::operator==(const GraphicsMaterial& other) const
{
  // Floats are compared exactly, so the smallest difference makes two materials unequal.
  return Ambient == other.Ambient && Diffuse == other.Diffuse && Emissive == other.Emissive &&
         Specular == other.Specular && SpecularPower == other.SpecularPower &&
         DiffuseTexture == other.DiffuseTexture && Glow == other.Glow;
}

bool GraphicsMaterial::DisplayToEditor()
{
  // A closed header returns before TreePush, so each push is matched by the TreePop below.
  if (!ImGui::CollapsingHeader("Material"))
    return false;
  ImGui::TreePush("MaterialID");
  bool changed = false;
  // The |= runs every widget even after one reports a change; a short-circuiting || would leave
  // the remaining fields undrawn in that frame.
  changed |= Meta::Widgets::EditFloat("Ambient", Ambient);
  changed |= Meta::Widgets::EditColor("Diffuse", Diffuse);
  changed |= Meta::Widgets::EditString("DiffuseTexture", DiffuseTexture);
  changed |= Meta::Widgets::EditFloat("Emissive", Emissive);
  changed |= Meta::Widgets::EditColor("Specular", Specular);
  changed |= Meta::Widgets::EditFloat("SpecularPower", SpecularPower);
  changed |= Meta::Widgets::EditFloat("Glow", Glow);
  ImGui::TreePop();
  ImGui::Separator();
  return changed;
}

template <>
void Meta::Register<GraphicsMaterial>(Meta::Data& record)
{
  using Material = GraphicsMaterial;
  Meta::Registrar<Material> r(record, "GraphicsMaterial");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("The surface of a drawn object");
  r.Constructor<>();
  using Number = Meta::Property_class<Material, float, float>;
  r.AddProperty(Number::Create("Ambient", &Material::GetAmbient, &Material::SetAmbient))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Number::Create("Emissive", &Material::GetEmissive, &Material::SetEmissive))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Number::Create("SpecularPower", &Material::GetSpecularPower, &Material::SetSpecularPower))
    .SetExpose()
    .SetSerialize();
  r.AddMember("Diffuse", &Material::Diffuse).SetExpose().SetSerialize();
  r.AddMember("Specular", &Material::Specular).SetExpose().SetSerialize();
  r.AddMember("Glow", &Material::Glow).SetExpose().SetSerialize();
  // Registered through the setter, unlike the plain members above, so that writing the name
  // through this property also updates m_HasTexture.
  r.AddProperty(Meta::Property_class<Material, const std::string&, const std::string&>::Create(
                  "DiffuseTexture", &Material::GetDiffuseTexture, &Material::SetDiffuseTexture))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
