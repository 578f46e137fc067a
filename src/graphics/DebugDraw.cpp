/*
 * Collects debug lines, thick lines and wireframe models in named channels of one shared instance.
 * The static drawing calls look up their channel by name and drop the request when it is off;
 * otherwise they append to that channel's queues. The queues grow until ClearAll empties them, and
 * the registration at the end exposes the drawing and switching calls to reflection.
 */
#include "graphics/DebugDraw.h"

#include "core/Immortal.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ModelManager.h"
#include "reflection/Registrar.h"

namespace Graphics
{
namespace
{
DebugDraw::LineVertex MakeLineVertex(const Math::Color& colour, const Math::Point3D& position)
{
  return {{colour.r, colour.g, colour.b, colour.a}, {position.x, position.y, position.z}};
}
}

DebugDraw& DebugDraw::Get()
{
  // Lives for the run: engine code may still queue while other services shut down.
  static Meta::Immortal<DebugDraw> instance;
  return instance.Get();
}

const Meta::Data* DebugDraw::GetType() const
{
  return &Meta::TypeOf<DebugDraw>();
}

// Creates the channel with its default settings when the name is new, so merely drawing to or
// switching a channel brings it into being.
DebugDraw::Channel& DebugDraw::Find(const std::string& channel)
{
  return m_Channels[channel];
}

// Gives null while no graphics engine exists. The callers below queue the wireframe even then, so
// whoever reads the queue must expect a null model.
Model* DebugDraw::FindModel(const std::string& name)
{
  if (!GraphicsEngine::Exists())
    return nullptr;
  return GraphicsEngine::Get().GetModelManager().GetModel(name);
}

void DebugDraw::AddLine(const Math::Point3D& a, const Math::Point3D& b, const std::string& channel,
                        const Math::Color& colourA, const Math::Color& colourB)
{
  Channel& target = Get().Find(channel);
  if (!target.On)
    return;
  // A segment is two consecutive entries, a and then b, so both pushes must stay together to keep
  // the pairing of the list.
  target.Lines.push_back(MakeLineVertex(colourA, a));
  target.Lines.push_back(MakeLineVertex(colourB, b));
}

void DebugDraw::AddThickLine(const Math::Point3D& a, const Math::Point3D& b, float thickness,
                             const std::string& channel, const Math::Color& colourA,
                             const Math::Color& colourB)
{
  Channel& target = Get().Find(channel);
  if (!target.On)
    return;
  // The thickness is stored with both ends, as each entry stands for one vertex.
  target.ThickLines.push_back(
    {{colourA.r, colourA.g, colourA.b, colourA.a}, {a.x, a.y, a.z}, thickness});
  target.ThickLines.push_back(
    {{colourB.r, colourB.g, colourB.b, colourB.a}, {b.x, b.y, b.z}, thickness});
}

void DebugDraw::AddPoint(const Math::Point3D& point, const std::string& channel,
                         const Math::Color& colour)
{
  // Marks the point with three crossing segments, one per axis, each reaching 0.1 to both sides.
  // For the point (1, 2, 3) the first runs from (0.9, 2, 3) to (1.1, 2, 3). AddLine does the
  // channel test for each of them.
  const Math::Vector3D arms[3] = {{0.1f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.1f}};
  for (const Math::Vector3D& arm : arms)
    AddLine(point - arm, point + arm, channel, colour, colour);
}

void DebugDraw::RenderWireframeSphere(const Math::Point3D& centre, float size,
                                      const std::string& channel, const Math::Color& colour)
{
  Channel& target = Get().Find(channel);
  if (!target.On)
    return;
  Wireframe wire;
  wire.WireModel = FindModel("Sphere");
  // The size is a uniform scale on the model, so the sphere's extent in the world is the size
  // times the model's own.
  wire.World =
    Math::MatrixTransformation(centre, Math::Vector3D(size, size, size), Math::Quaternion());
  wire.Colour = colour;
  target.Wireframes.push_back(wire);
}

void DebugDraw::RenderWireframeCube(const Math::Point3D& position, const Math::Vector3D& scale,
                                    const std::string& channel, const Math::Quaternion& rotation,
                                    const Math::Color& colour)
{
  Channel& target = Get().Find(channel);
  if (!target.On)
    return;
  Wireframe wire;
  wire.WireModel = FindModel("Box");
  // Scale applies before rotation, so the three scale values stretch the box along its own axes
  // and not along those of the world.
  wire.World = Math::MatrixTransformation(position, scale, rotation);
  wire.Colour = colour;
  target.Wireframes.push_back(wire);
}

// Works before anything was drawn to the channel, because the lookup creates it. Switching off
// stops new requests only; what is already queued stays.
void DebugDraw::DebugMode(bool on, const std::string& channel)
{
  Get().Find(channel).On = on;
}

// Unlike DebugMode this leaves an unknown name alone and creates no channel, so a mistyped name
// has no effect.
void DebugDraw::ToggleDebug(const std::string& channel)
{
  auto found = Get().m_Channels.find(channel);
  if (found != Get().m_Channels.end())
    found->second.On = !found->second.On;
}

void DebugDraw::AxisRender(bool on)
{
  // This switch belongs to no channel, so neither the channel switches nor ClearAll change it.
  Get().m_AxisRender = on;
}

bool DebugDraw::IsChannelOn(const std::string& channel) const
{
  // Searches without inserting, so asking about an unknown channel reports off and leaves the map
  // as it was.
  auto found = m_Channels.find(channel);
  return found != m_Channels.end() && found->second.On;
}

// Empties the queues but keeps the channels and their on or off state, so a channel switched on
// stays on for the next requests.
void DebugDraw::ClearAll()
{
  for (auto& entry : m_Channels)
  {
    entry.second.Lines.clear();
    entry.second.ThickLines.clear();
    entry.second.Wireframes.clear();
  }
}
}

template <>
void Meta::Register<Graphics::DebugDraw>(Meta::Data& record)
{
  using Graphics::DebugDraw;
  Meta::Registrar<DebugDraw> r(record, "DebugDraw",
                               Meta::DerivedClassInfoNoConstructors<DebugDraw>::Instance());
  r.ValueHandler();
  r.AddStaticMethod("AddLine", &DebugDraw::AddLine).SetExpose();
  r.AddStaticMethod("AddThickLine", &DebugDraw::AddThickLine).SetExpose();
  r.AddStaticMethod("AddPoint", &DebugDraw::AddPoint).SetExpose();
  r.AddStaticMethod("RenderWireframeSphere", &DebugDraw::RenderWireframeSphere).SetExpose();
  r.AddStaticMethod("RenderWireframeCube", &DebugDraw::RenderWireframeCube).SetExpose();
  r.AddStaticMethod("DebugMode", &DebugDraw::DebugMode).SetExpose();
  r.AddStaticMethod("ToggleDebug", &DebugDraw::ToggleDebug).SetExpose();
  r.AddStaticMethod("AxisRender", &DebugDraw::AxisRender).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
