#include "components/TexturedMesh.h"

#include "engine/GameObject.h"
#include "reflection/Registrar.h"

std::unique_ptr<Component> TexturedMesh::Clone() const
{
  return std::make_unique<TexturedMesh>(*this);
}

const Meta::Data* TexturedMesh::GetType() const
{
  return &Meta::TypeOf<TexturedMesh>();
}

const Graphics::Texture* TexturedMesh::GetInstanceTexture() const
{
  return FindTexture(Material.GetDiffuseTexture());
}

template <>
void Meta::Register<TexturedMesh>(Meta::Data& record)
{
  Meta::Registrar<TexturedMesh> r(record, "TexturedMesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("Draws a model with its material's diffuse texture, one object at a time");
  r.Parent<Mesh>();
  Component::RegisterComponentType<TexturedMesh>("TexturedMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, TexturedMesh*>::Create(
      "TexturedMesh", &GameObject::GetComponent<TexturedMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
