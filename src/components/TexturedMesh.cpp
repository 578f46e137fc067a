/*
 * Specialises the plain mesh so that the material's diffuse texture is what gets bound for each
 * object. Only the texture choice, the model id, cloning and the type record differ; the rest is
 * inherited from Mesh.
 */
#include "components/TexturedMesh.h"

#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "reflection/Registrar.h"

std::unique_ptr<Component> TexturedMesh::Clone() const
{
  return std::make_unique<TexturedMesh>(*this);
}

const Meta::Data* TexturedMesh::GetType() const
{
  return &Meta::TypeOf<TexturedMesh>();
}

// Looks the texture up by name on each call and keeps no pointer, so a new diffuse name in the
// material takes effect at the next call.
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
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record,
                      Engine::TypeKind::GraphicsComponent | Engine::TypeKind::ParticleComponent, 8);
  Component::RegisterComponentType<TexturedMesh>("TexturedMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, TexturedMesh*>::Create(
      "TexturedMesh", &GameObject::GetComponent<TexturedMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
