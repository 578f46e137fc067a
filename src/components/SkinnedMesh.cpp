/*
 * Gives each animated object a private skeleton and turns it into the matrices its vertices are
 * skinned with. Initialize copies the model's bones and connects to "LogicUpdate"; from then on
 * CheckModel compares model ids and copies again when they differ. BuildSkinnedRows computes one
 * instance from the bones' current global matrices, and both AppendRows and FillInstanceData send
 * that result in the same order.
 */
#include "components/SkinnedMesh.h"

#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/TypeRecord.h"
#include "graphics/InstanceBuffer.h"
#include "graphics/Model.h"
#include "graphics/Skeleton.h"
#include "reflection/Registrar.h"

#include <algorithm>

const Meta::Data* MeshChanged::GetType() const
{
  return &Meta::TypeOf<MeshChanged>();
}

// m_Bones is left out of the initializer list on purpose: a memberwise copy would keep bone
// pointers aimed at the other mesh's list, while CopyBones relinks them within this one.
SkinnedMesh::SkinnedMesh(const SkinnedMesh& other)
  : Mesh(other), m_CachedModelId(other.m_CachedModelId)
{
  Skeleton::CopyBones(other.m_Bones, m_Bones);
}

std::unique_ptr<Component> SkinnedMesh::Clone() const
{
  return std::make_unique<SkinnedMesh>(*this);
}

const Meta::Data* SkinnedMesh::GetType() const
{
  return &Meta::TypeOf<SkinnedMesh>();
}

void SkinnedMesh::Initialize()
{
  Mesh::Initialize();
  // Copying before the connection below stores the current model id, so the first update sends no
  // "MeshChanged" unless the model has changed in between.
  CopySkeleton();
  // Replaces whatever vertex stage was chosen before, since the rows sent here carry the extra
  // bone matrices.
  m_Shader.SetVertex("SkinnedVertex");
  if (GameObject* owner = GetOwner())
    if (Engine::Space* space = owner->GetSpace())
      space->GetEventManager().Connect(this, &SkinnedMesh::OnLogicUpdate, "LogicUpdate");
}

void SkinnedMesh::OnLogicUpdate(Event*)
{
  CheckModel();
}

void SkinnedMesh::CopySkeleton()
{
  if (m_Model)
    Skeleton::CopyBones(m_Model->GetBones(), m_Bones);
  else
    m_Bones.clear();
  // The id is stored without a model as well; otherwise CheckModel would see a difference and send
  // its event on every update.
  m_CachedModelId = GetModelId();
}

// The skeleton is copied before the owner is looked up, so the bones follow the model even without
// an owner or space, and receivers of the event already find the new bones. The event lives on the
// stack and is valid only during the call.
void SkinnedMesh::CheckModel()
{
  if (GetModelId() == m_CachedModelId)
    return;
  CopySkeleton();
  GameObject* owner = GetOwner();
  if (!owner || !owner->GetSpace())
    return;
  MeshChanged changed;
  owner->GetSpace()->GetEventManager().SendEventToObject(*owner, "MeshChanged", &changed);
}

// Do not keep the pointer across CopySkeleton, which clears or refills the list it points into.
Bone* SkinnedMesh::GetBone(const std::string& name)
{
  for (Bone& bone : m_Bones)
    if (bone.m_Name == name)
      return &bone;
  return nullptr;
}

SkinnedMesh::SkinnedRows SkinnedMesh::BuildSkinnedRows(const Math::Matrix4x4& world) const
{
  SkinnedRows rows;
  const InstanceRows base = BuildInstanceRows(world);
  rows.World = base.World;
  rows.InverseTranspose = base.InverseTranspose;
  rows.Material = base.Material;
  // All 64 slots are filled first because the whole arrays are sent whatever the bone count; with
  // 20 bones, slots 20 to 63 stay identities.
  rows.Skinning.fill(Math::Matrix4x4());
  rows.Normal.fill(Math::Matrix4x4());
  // Bones past the limit are not sent: of 70 bones, the first 64 are used.
  const size_t count = std::min<size_t>(m_Bones.size(), kMaxBones);
  for (size_t j = 0; j < count; ++j)
  {
    // While a bone's global matrix is still the inverse of its inverse bind matrix, the product is
    // the identity and leaves its vertices in place.
    rows.Skinning[j] =
      Math::MatrixMultiply(m_Bones[j].m_InverseBindMatrix, m_Bones[j].m_GlobalMatrix);
    rows.Normal[j] = Math::MatrixInverseTranspose(rows.Skinning[j]);
  }
  return rows;
}

// Emits 4 + 4 + 256 + 256 + 3 = 523 rows. The order must stay the same as in FillInstanceData, and
// a row added to either must be counted in kSkinnedRowCount.
uint32_t SkinnedMesh::AppendRows(const Math::Matrix4x4& world,
                                 std::vector<std::array<float, 4>>& out) const
{
  const SkinnedRows rows = BuildSkinnedRows(world);
  auto matrix = [&out](const Math::Matrix4x4& m) {
    for (int r = 0; r < 4; ++r)
      out.push_back({m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]});
  };
  matrix(rows.World);
  matrix(rows.InverseTranspose);
  for (const auto& m : rows.Skinning)
    matrix(m);
  for (const auto& m : rows.Normal)
    matrix(m);
  for (const auto& row : rows.Material.Rows)
    out.push_back({row[0], row[1], row[2], row[3]});
  return kSkinnedRowCount;
}

uint32_t SkinnedMesh::FillInstanceData(const Math::Matrix4x4& world,
                                       Graphics::ShaderProgram& program,
                                       Graphics::InstanceBuffer& buffer)
{
  const SkinnedRows rows = BuildSkinnedRows(world);
  buffer.AddMatrix(rows.World);
  buffer.AddMatrix(rows.InverseTranspose);
  for (const Math::Matrix4x4& skinning : rows.Skinning)
    buffer.AddMatrix(skinning);
  for (const Math::Matrix4x4& normal : rows.Normal)
    buffer.AddMatrix(normal);
  for (const auto& row : rows.Material.Rows)
    buffer.AddRow({row[0], row[1], row[2], row[3]});
  // Closes the instance, so it has to follow the last of its rows.
  buffer.EndInstance();
  BindMaterialTexture(program);
  return kSkinnedRowCount;
}

template <>
void Meta::Register<MeshChanged>(Meta::Data& record)
{
  Meta::Registrar<MeshChanged> r(record, "MeshChanged");
  r.ValueHandler();
  r.Parent<Event>();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<SkinnedMesh>(Meta::Data& record)
{
  Meta::Registrar<SkinnedMesh> r(record, "SkinnedMesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("A mesh whose vertices follow its own copy of the model's skeleton");
  r.Parent<Mesh>();
  Component::AddDependency("SkinnedMesh", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record,
                      Engine::TypeKind::GraphicsComponent | Engine::TypeKind::ParticleComponent, 6);
  Component::RegisterComponentType<SkinnedMesh>("SkinnedMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, SkinnedMesh*>::Create(
      "SkinnedMesh", &GameObject::GetComponent<SkinnedMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
