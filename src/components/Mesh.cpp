/*
 * Resolves a model by name and supplies what the renderer needs to draw it in instances: geometry
 * bindings, rows of matrices and material, and a texture. SetModel and Initialize turn the name
 * into the model pointer that drawing and ray tests then use, while the vertex and index getters
 * look the name up afresh. Model lookups go through the graphics engine and give null while there
 * is none, so each user of a model checks for that.
 */
#include "components/Mesh.h"

#include "core/GameLog.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/InstanceBuffer.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/ShaderProgram.h"
#include "luabridge/ScriptError.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/Registrar.h"

Mesh::Mesh()
{
  m_Topology = static_cast<uint32_t>(Platform::Gpu::PrimitiveTopology::TriangleList);
  m_DrawMode = 0;
}

std::unique_ptr<Component> Mesh::Clone() const
{
  return std::make_unique<Mesh>(*this);
}

const Meta::Data* Mesh::GetType() const
{
  return &Meta::TypeOf<Mesh>();
}

Graphics::Model* Mesh::FindModel(const std::string& name)
{
  if (!Graphics::GraphicsEngine::Exists())
    return nullptr;
  return Graphics::GraphicsEngine::Get().GetModelManager().GetModel(name);
}

bool Mesh::NamesNoModel(const std::string& name)
{
  if (name.empty() || !Graphics::GraphicsEngine::Exists())
    return false;
  const Graphics::ModelManager& models = Graphics::GraphicsEngine::Get().GetModelManager();
  // Before the default model exists no name can be judged, so the answer is false and neither
  // caller reports a missing model.
  return models.GetDefaultModel() && !models.HasModel(name);
}

void Mesh::Initialize()
{
  BaseGraphicsComponent::Initialize();
  m_Model = FindModel(m_ModelName);
  // Each object made from the same data gives the same text, which the log
  // counts rather than writes again.
  if (NamesNoModel(m_ModelName))
    EH_ERROR(GetTypeName() + ": no model named \"" + m_ModelName +
             "\"; the built-in box stands in for it." + Engine::DataPlace(*this, "Model"));
}

void Mesh::SetModel(const std::string& name)
{
  m_ModelName = name;
  m_Model = FindModel(GetModelName());
  m_DrawCount = m_Model ? m_Model->GetIndexCount() : 0u;
}

void Mesh::ScriptSetModel(const std::string& name)
{
  // The check comes before any change, so a refusal leaves the name, the model and the draw count
  // as they were.
  if (NamesNoModel(name))
    throw luabridge::ScriptError(GetTypeName() + ".Model: no model named \"" + name +
                                 "\"; the mesh keeps the model it has.");
  SetModel(name);
}

uint32_t Mesh::GetModelId() const
{
  return m_Model ? m_Model->GetId() : 0u;
}

void Mesh::BindGeometry()
{
  if (!Graphics::GraphicsEngine::Exists())
    return;
  const auto context = Graphics::GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->IASetPrimitiveTopology(static_cast<Platform::Gpu::PrimitiveTopology>(m_Topology));
  if (m_Model)
    m_Model->Bind(*context);
}

bool Mesh::IntersectRay(float& distance, float, const Math::Point3D& origin,
                        const Math::Vector3D& direction)
{
  if (!m_Model || !m_Transform)
    return false;
  // Into model space by the Transform's world matrix alone.
  const Math::Matrix4x4 inverse = Math::MatrixInverse(m_Transform->GetWorldMatrix());
  const Math::Point3D modelOrigin = Math::MatrixTransformPoint(inverse, origin);
  // Only the first three rows of the inverse are used: a direction has no position, so the
  // translation in the fourth row must not affect it.
  Math::Vector3D modelDirection(
    direction.x * inverse.m[0][0] + direction.y * inverse.m[1][0] + direction.z * inverse.m[2][0],
    direction.x * inverse.m[0][1] + direction.y * inverse.m[1][1] + direction.z * inverse.m[2][1],
    direction.x * inverse.m[0][2] + direction.y * inverse.m[1][2] + direction.z * inverse.m[2][2]);
  // For a ray direction of length 1 this is the number of model units per world unit. With a
  // Transform scaled by 2 it is 0.5, so a hit 3 model units away becomes 3 / 0.5 = 6 world units
  // below.
  const float length = modelDirection.Length();
  // The negated comparison refuses a NaN length as well as zero before the division.
  if (!(length > 0.0f))
    return false;
  modelDirection = modelDirection * (1.0f / length);
  const bool hit = m_Model->RayIntersect(distance, modelOrigin, modelDirection);
  // Model units back to world units along the ray.
  distance *= 1.0f / length;
  return hit;
}

Mesh::InstanceRows Mesh::BuildInstanceRows(const Math::Matrix4x4& world) const
{
  InstanceRows rows;
  // Vectors are rows here, so the left factor acts first: the mesh turns about its model origin
  // before the Transform places it.
  rows.World = Math::MatrixMultiply(Math::MatrixRotationQuaternion(Rotation), world);
  // Taken from the combined matrix, this keeps normals perpendicular to the surface under uneven
  // scaling, which World itself would not.
  rows.InverseTranspose = Math::MatrixInverseTranspose(rows.World);
  Material.PackRows(rows.Material);
  return rows;
}

uint32_t Mesh::FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                                Graphics::InstanceBuffer& buffer)
{
  const InstanceRows rows = BuildInstanceRows(world);
  // The order of these rows is the instance layout: World, inverse transpose, material. A row
  // added or dropped here needs the same change in kInstanceRowCount, which is returned as the
  // count.
  buffer.AddMatrix(rows.World);
  buffer.AddMatrix(rows.InverseTranspose);
  // The has-texture mark travels as integer bits inside a float, so the rows are passed on without
  // any arithmetic.
  for (const auto& row : rows.Material.Rows)
    buffer.AddRow({row[0], row[1], row[2], row[3]});
  buffer.EndInstance();
  BindMaterialTexture(program);
  return kInstanceRowCount;
}

const Graphics::Texture* Mesh::GetInstanceTexture() const
{
  return Material.HasTexture() ? FindTexture(Material.GetDiffuseTexture()) : nullptr;
}

// Without a texture this leaves the program's texture setting alone; the has-texture mark in the
// material rows tells the shaders that there is none.
void Mesh::BindMaterialTexture(Graphics::ShaderProgram& program) const
{
  // Instances of one draw share the program, and so its texture: the
  // renderer draws the instances of each texture apart (GetInstanceTexture).
  if (const Graphics::Texture* texture = GetInstanceTexture())
    program.SetTexture(kDiffuseTextureResource, *texture);
}

std::vector<Math::Point3D> Mesh::GetVertices() const
{
  std::vector<Math::Point3D> positions;
  // Looked up by name instead of taken from m_Model, so the result follows GetModelName, which
  // derived meshes can override.
  const Graphics::Model* model = FindModel(GetModelName());
  if (!model)
    return positions;
  positions.reserve(model->GetVertices().size());
  for (const auto& vertex : model->GetVertices())
    positions.emplace_back(vertex.position[0], vertex.position[1], vertex.position[2]);
  return positions;
}

std::vector<uint32_t> Mesh::GetIndices() const
{
  const Graphics::Model* model = FindModel(GetModelName());
  return model ? model->GetIndices() : std::vector<uint32_t>();
}

template <>
void Meta::Register<Mesh>(Meta::Data& record)
{
  Meta::Registrar<Mesh> r(record, "Mesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("Draws a model with a material");
  r.Parent<BaseGraphicsComponent>();
  // Both functions are virtual, so derived meshes' versions apply.
  r.AddProperty(Meta::Property_class<Mesh, const std::string&, const std::string&>::Create(
                  "Model", &Mesh::GetModelName, &Mesh::SetModel, &Mesh::ScriptSetModel))
    .SetExpose()
    .SetSerialize();
  r.AddMember("Material", &Mesh::Material).SetExpose().SetSerialize();
  r.AddMember("Rotation", &Mesh::Rotation).SetExpose().SetSerialize();
  r.AddMethod("GetVertices", &Mesh::GetVertices).SetExpose();
  r.AddMethod("GetIndices", &Mesh::GetIndices).SetExpose();
  // IntersectRay reports no hit without a Transform.
  Component::AddDependency("Mesh", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record,
                      Engine::TypeKind::GraphicsComponent | Engine::TypeKind::ParticleComponent, 1);
  Component::RegisterComponentType<Mesh>("Mesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(
      Meta::Property_get_class<GameObject, Mesh*>::Create("Mesh", &GameObject::GetComponent<Mesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
