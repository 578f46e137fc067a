/*
 * Draws a single vertex without vertex data, leaving the visible shape to the shaders.
 * BindGeometry sets up the input stage and the draw count, while FillInstanceData hands the
 * texture and the texture window to the program and appends the world matrix and material to the
 * instance buffer. Registration with the graphics space comes from the base class.
 */
#include "components/Billboard.h"

#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/InstanceBuffer.h"
#include "graphics/ShaderProgram.h"
#include "math/Vector2D.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/Registrar.h"

#include <cmath>

Billboard::Billboard()
{
  m_Topology = static_cast<uint32_t>(Platform::Gpu::PrimitiveTopology::PointList);
  m_DrawMode = 1;
}

std::unique_ptr<Component> Billboard::Clone() const
{
  return std::make_unique<Billboard>(*this);
}

const Meta::Data* Billboard::GetType() const
{
  return &Meta::TypeOf<Billboard>();
}

void Billboard::BindGeometry()
{
  // Set before the early returns, so GetElementCount reports one vertex even without a device;
  // until the first call the count keeps the base's 0.
  m_DrawCount = 1;
  if (!Graphics::GraphicsEngine::Exists())
    return;
  const auto context = Graphics::GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->IASetPrimitiveTopology(static_cast<Platform::Gpu::PrimitiveTopology>(m_Topology));
  context->IASetVertexBuffers(0, 0, nullptr, nullptr, nullptr);
}

bool Billboard::IntersectRay(float& distance, float distanceSquared, const Math::Point3D&,
                             const Math::Vector3D&)
{
  // The position along the ray plays no part: a squared distance of 9 gives 3 however far away the
  // centre is.
  distance = std::sqrt(distanceSquared);
  return true;
}

uint32_t Billboard::FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                                     Graphics::InstanceBuffer& buffer)
{
  // The texture and the window are set on the program, not in the instance rows, so they hold for
  // a whole draw. That works because the base's model id of 0 keeps billboards out of shared
  // batches.
  if (const Graphics::Texture* texture = FindTexture(Material.GetDiffuseTexture()))
    program.SetTexture(kDiffuseTextureResource, *texture);
  // A program that does not declare the variable yields null here and is simply drawn without it.
  if (Graphics::ProgramVariable* start = program.FindVariable("f2_UVStart"))
    program.SetVariable(*start, Math::Vector2D(m_UVStart.x, m_UVStart.y));
  if (Graphics::ProgramVariable* end = program.FindVariable("f2_UVEnd"))
    program.SetVariable(*end, Math::Vector2D(m_UVEnd.x, m_UVEnd.y));

  const InstanceRows rows = BuildInstanceRows(world);
  // The order is part of the layout: four matrix rows, then three material rows, then the end of
  // the instance. The returned count must match what was appended, so a change here also needs
  // kInstanceRowCount changed.
  buffer.AddMatrix(rows.World);
  for (const auto& row : rows.Material.Rows)
    buffer.AddRow({row[0], row[1], row[2], row[3]});
  buffer.EndInstance();
  return kInstanceRowCount;
}

Billboard::InstanceRows Billboard::BuildInstanceRows(const Math::Matrix4x4& world) const
{
  InstanceRows rows;
  rows.World = world;
  Material.PackRows(rows.Material);
  return rows;
}

template <>
void Meta::Register<Billboard>(Meta::Data& record)
{
  Meta::Registrar<Billboard> r(record, "Billboard");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("Draws one textured point that its shaders turn into an image");
  r.Parent<BaseGraphicsComponent>();
  r.AddMember("Material", &Billboard::Material).SetExpose().SetSerialize();
  r.AddMember("m_UVStart", &Billboard::m_UVStart).SetExpose().SetSerialize();
  r.AddMember("m_UVEnd", &Billboard::m_UVEnd).SetExpose().SetSerialize();
  // The base Initialize refuses to register a component whose object has no Transform.
  Component::AddDependency("Billboard", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record, Engine::TypeKind::GraphicsComponent, 9);
  Component::RegisterComponentType<Billboard>("Billboard", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Billboard*>::Create(
      "Billboard", &GameObject::GetComponent<Billboard>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
