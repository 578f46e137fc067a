// The shader choice and the material of drawable components: defaults, the
// changed mark, the packed rows, equality and the text object format.
#include "components/GraphicsMaterial.h"
#include "components/Mesh.h"
#include "components/ShaderComponent.h"
#include "reflection/Serializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Writes only what differs from a new Mesh, shader and material included, so an untouched mesh
// gives an empty string.
std::string Written(const Mesh& mesh)
{
  Util::Serializer out;
  out.OpenWriteText();
  out.Write<Component>(mesh.GetTypeName(), mesh, Mesh(), false, false);
  return out.GetText();
}

void ReadInto(Mesh& mesh, const std::string& text)
{
  Util::Serializer in;
  // Skips the first line, as ReadObject already knows the type. Without a newline npos + 1 wraps
  // to 0 and nothing is cut off.
  in.OpenReadText(text.substr(text.find('\n') + 1));
  in.ReadObject(static_cast<void*>(&mesh), *mesh.GetType());
}
}

TEST(ShaderComponent, ANewNameMarksTheSelectionChangedAndAnEqualNameDoesNot)
{
  ShaderComponent shader;
  EXPECT_EQ(shader.GetVertex(), "BaseVertex");
  EXPECT_EQ(shader.GetPixel(), "BasePixel");
  // Joining the three names checks in one go that each of them is empty.
  EXPECT_EQ(shader.GetGeometry() + shader.GetHull() + shader.GetDomain(), "");
  EXPECT_TRUE(shader.IsChanged()) << "a new selection is resolved on the first update";
  EXPECT_EQ(shader.GetProgram(), nullptr);

  using Setter = void (ShaderComponent::*)(const std::string&);
  using Getter = const std::string& (ShaderComponent::*)() const;
  // Member pointers let one loop body put the five stages through the same steps.
  const struct
  {
    Setter set;
    Getter get;
  } stages[] = {{&ShaderComponent::SetVertex, &ShaderComponent::GetVertex},
                {&ShaderComponent::SetGeometry, &ShaderComponent::GetGeometry},
                {&ShaderComponent::SetHull, &ShaderComponent::GetHull},
                {&ShaderComponent::SetDomain, &ShaderComponent::GetDomain},
                {&ShaderComponent::SetPixel, &ShaderComponent::GetPixel}};
  for (const auto& stage : stages)
  {
    // The mark starts out set, and each round leaves it set again, so it is cleared before the
    // stage is tried.
    shader.GetSelection().Changed = false;
    // A copy, not the getter's reference: the setter gets a different string object with the same
    // text, so the check is about equal content and not about the same address.
    const std::string current = (shader.*stage.get)();
    (shader.*stage.set)(current);
    EXPECT_FALSE(shader.IsChanged()) << "setting " << current << " again";
    (shader.*stage.set)("Other");
    EXPECT_TRUE(shader.IsChanged());
    EXPECT_EQ((shader.*stage.get)(), "Other");
  }
}

TEST(ShaderComponent, EqualityTakesTheProgramTheNamesAndTheChangedMark)
{
  const ShaderComponent base;
  EXPECT_EQ(base, ShaderComponent(base)) << "a copy keeps program and mark";
  // Each entry alters one part alone, so an equality that forgot that part would fail in its
  // round.
  const std::function<void(ShaderComponent&)> changes[] = {
    [](ShaderComponent& s) { s.SetPixel("Glow"); },
    [](ShaderComponent& s) { s.SetDomain("Domain"); },
    [](ShaderComponent& s) { s.GetSelection().Changed = false; },
    [](ShaderComponent& s) {
      // The address only serves as a value other than null; it is compared and never followed.
      s.GetSelection().Program = reinterpret_cast<Graphics::ShaderProgram*>(&s);
    },
  };
  for (const auto& change : changes)
  {
    // Starting from the base each time keeps an earlier change from hiding that a later one goes
    // unnoticed.
    ShaderComponent other = base;
    change(other);
    EXPECT_NE(base, other);
  }
}

TEST(GraphicsMaterial, PacksThreeRowsWithTheTextureFlagAsAnInteger)
{
  GraphicsMaterial material;
  material.Diffuse = Math::Color(0.1f, 0.2f, 0.3f, 0.4f);
  material.Specular = Math::Color(0.5f, 0.6f, 0.7f, 0.8f);
  material.SpecularPower = 32.0f;
  material.Ambient = 0.25f;
  material.Emissive = 0.75f;
  material.Glow = 2.0f;
  MaterialRows rows{};
  material.PackRows(rows);
  // Row 0 is the diffuse colour. Row 1 is the specular colour with the power in place of its
  // alpha, so 32 appears and 0.8 does not. Row 2 holds ambient, emissive, the texture flag and
  // glow.
  const float expected[3][4] = {
    {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 32.0f}, {0.25f, 0.75f, 0.0f, 2.0f}};
  // Row 2, column 2 is left out because it holds the flag as integer bits: a 1 stored that way and
  // read as a float is a tiny number, not 1.0.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      if (row != 2 || column != 2)
      {
        EXPECT_EQ(rows.Rows[row][column], expected[row][column]) << row << ", " << column;
      }

  // The flag follows the last name set through the property.
  const struct
  {
    const char* texture;
    uint32_t bits;
  } cases[] = {{"", 0u}, {"Stone.png", 1u}, {"", 0u}};
  // The same material runs through all the cases, so the final empty name shows that the flag is
  // cleared again and not merely set once.
  for (const auto& c : cases)
  {
    material.SetDiffuseTexture(c.texture);
    EXPECT_EQ(material.PackRows(rows).GetHasTextureBits(), c.bits) << '"' << c.texture << '"';
  }
}

TEST(GraphicsMaterial, DefaultsAndEqualityIgnoringTheTextureFlag)
{
  const GraphicsMaterial material;
  EXPECT_EQ(material.GetDiffuseTexture(), "");
  EXPECT_EQ(material.Ambient, 0.2f);
  EXPECT_EQ(material.Emissive, 0.0f);
  EXPECT_EQ(material.SpecularPower, 10.0f);
  EXPECT_EQ(material.Glow, 0.0f);
  EXPECT_EQ(material.Diffuse, Math::Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(material.Specular, Math::Color(1.0f, 1.0f, 1.0f, 0.0f));
  EXPECT_FALSE(material.HasTexture());

  // The same name, once through the property (textured) and once written
  // directly as the editor's field does (not textured): equal.
  GraphicsMaterial viaProperty, direct;
  viaProperty.SetDiffuseTexture("Stone.png");
  direct.DiffuseTexture = "Stone.png";
  // Guards the next check: if both flags were alike, equality would say nothing about ignoring
  // them.
  ASSERT_NE(viaProperty.HasTexture(), direct.HasTexture());
  EXPECT_EQ(viaProperty, direct);

  const std::function<void(GraphicsMaterial&)> changes[] = {
    [](GraphicsMaterial& m) { m.Ambient = 0.3f; },
    [](GraphicsMaterial& m) { m.Diffuse.g = 0.6f; },
    [](GraphicsMaterial& m) { m.Emissive = 1.0f; },
    [](GraphicsMaterial& m) { m.Specular.a = 0.5f; },
    [](GraphicsMaterial& m) { m.SpecularPower = 11.0f; },
    [](GraphicsMaterial& m) { m.SetDiffuseTexture("a"); },
    [](GraphicsMaterial& m) { m.Glow = 0.5f; },
  };
  for (const auto& change : changes)
  {
    GraphicsMaterial other = material;
    change(other);
    EXPECT_NE(material, other);
  }
  GraphicsMaterial close = material;
  // 0.5 becomes about 0.50005 and still counts as equal, while the step of green from 0.5 to 0.6
  // above counts as a change.
  close.Diffuse.r += 0.00005f;
  EXPECT_EQ(material, close) << "colours compare within their tolerance";
}

TEST(MeshFileForm, ShaderAndMaterialTravelAsNestedBlocksThroughTheirSetters)
{
  Mesh mesh;
  mesh.GetShader().SetPixel("GlowPixel");
  mesh.m_Render = false;
  mesh.Material.SetDiffuseTexture("Stone.png");
  mesh.Material.Diffuse = Math::Color(1.0f, 0.0f, 0.0f, 1.0f);
  mesh.Rotation = Math::Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
  const std::string text = Written(mesh);
  for (const char* key : {"Shader", "Pixel", "Render", "Material", "DiffuseTexture", "Rotation"})
    EXPECT_NE(text.find(key), std::string::npos) << key << " missing from\n" << text;

  Mesh read;
  // A new shader is already marked as changed. Unless the mark is cleared first, finding it set
  // after reading would prove nothing about the setter.
  read.GetShader().GetSelection().Changed = false;
  ReadInto(read, text);
  EXPECT_EQ(read.GetShader().GetPixel(), "GlowPixel");
  EXPECT_TRUE(read.GetShader().IsChanged()) << "read through the stage's setter";
  EXPECT_FALSE(read.m_Render);
  // Writing the name straight into the field leaves the flag unset, so a set flag shows that
  // reading went through SetDiffuseTexture.
  EXPECT_TRUE(read.Material.HasTexture()) << "read through the texture's setter";
  // Material equality passes over the texture flag, which is why the flag has its own check just
  // before.
  EXPECT_EQ(read.Material, mesh.Material);
  EXPECT_EQ(read.Rotation, mesh.Rotation);
  EXPECT_EQ(Written(Mesh()), "") << "a new mesh differs in nothing";
}
